// The smallest stand-in for the platform's object, component and string-list classes.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qv {

/// Root of the class tree: only a virtual destructor.
class TObject {
public:
  virtual ~TObject() = default;
};

/// A handler that receives the object that fired the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

/// An object that can copy the shape or contents of another of its kind.
class TPersistent : public TObject {
public:
  /// Copies Source into this object; the base class accepts no source.
  virtual void Assign(const TPersistent& Source);
};

/// A named object with an owner. Owners hold their components in std::unique_ptr, so the
/// owner reference only tells who that is.
class TComponent : public TPersistent {
public:
  explicit TComponent(TComponent* AOwner) : FOwner(AOwner) {}
  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(std::string Value) { FName = std::move(Value); }

private:
  TComponent* FOwner;
  std::string FName;
};

/// An ordered list of texts that reports every change of its content through OnChange:
/// each added or deleted entry, clearing a list that was not empty, and each replacement
/// of the whole content (once).
class TStringList : public TPersistent {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  /// Entry Index; raises EStringListError "List index out of bounds (%d)" outside the list.
  const std::string& Strings(int Index) const;
  const std::string& operator[](int Index) const { return Strings(Index); }
  /// Replaces entry Index.
  void Put(int Index, std::string Value);
  /// Appends a text and returns its index.
  int Add(std::string Value);
  /// Inserts a text before entry Index (Index may be Count).
  void Insert(int Index, std::string Value);
  /// Removes entry Index; raises EStringListError outside the list.
  void Delete(int Index);
  /// Empties the list; reports a change only when it held entries.
  void Clear();
  /// Replaces the whole content at once.
  void SetStrings(std::vector<std::string> Items);
  /// The entries joined, each followed by CR LF.
  std::string Text() const;
  /// Replaces the content by the lines of Value (CR LF, CR or LF end a line).
  void SetText(std::string_view Value);
  const std::vector<std::string>& Items() const { return FItems; }
  void Assign(const TPersistent& Source) override;

  TNotifyEvent OnChange;  // fired after every change of the content

private:
  void Changed();
  void CheckIndex(int Index, bool AllowEnd = false) const;
  std::vector<std::string> FItems;
};

/// Splits a text into lines: a line ends at CR LF, a lone CR or a lone LF; a line end
/// after the last line adds no empty line.
std::vector<std::string> SplitLines(std::string_view Text);

}  // namespace qv
