// The engine's vector types and the table of its message texts.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

using TVectorInt = std::vector<std::int32_t>;     // layer sizes, pattern order, field maps
using TVectorFloat = std::vector<double>;         // weights, input and output vectors
using TMatrixFloat = std::vector<TVectorFloat>;   // patterns: one row per pattern

/// Resizes a matrix to Rows rows of Columns columns, keeping every value inside both
/// bounds and filling new places with 0.
void ResizeMatrix(TMatrixFloat& Matrix, int Rows, int Columns);

// Message texts of the engine and of its learning data. "%d" is a signed decimal
// integer, "%s" a text.
inline constexpr const char* SInputVectorDimension = "Неправильно установлена размерность входного вектора";
inline constexpr const char* SOutputVectorDimension = "Неправильно установлена размерность выходного вектора";
inline constexpr const char* SInputNeuronCount = "Неправильно установлено количество входных нейронов";
inline constexpr const char* SOutputNeuronCount = "Неправильно установлено количество выходных нейронов";
inline constexpr const char* SNeuronCount = "Неправильно указано количество нейронов";
inline constexpr const char* SInputFieldCount = "Неправильно установлено количество входных полей";
inline constexpr const char* SOutputFieldCount = "Неправильно установлено количество выходных полей";
inline constexpr const char* SNoStopCondition = "Не задано условие останова процесса обучения";
inline constexpr const char* SWeightIndex = "Неправильно указан номер веса %d";
inline constexpr const char* SNeuronIndex = "Неправильно указан номер нейрона %d";
inline constexpr const char* SLayerIndex = "Неправильно указан номер слоя %d";
inline constexpr const char* SPatternIndex = "Выход за границы массива примеров %d";
inline constexpr const char* SNormType = "Не существует типа нормализации %d";
inline constexpr const char* SFieldType = "Не существует типа поля %d";
inline constexpr const char* SNotNumber = "Ошибка, выражение %s невозможно привести к числовому типу";
inline constexpr const char* SFileName = "Неправильно указано имя файла %s";
// Texts for the cases the engine refuses on its own behalf.
inline constexpr const char* SNoPatterns = "Нет примеров для обучения";
inline constexpr const char* SLayerDescription = "Неправильно указано количество нейронов в слое: %s";
inline constexpr const char* SNoFields = "Нет полей данных";
inline constexpr const char* SFieldIndex = "Неправильно указан номер поля %d";
inline constexpr const char* SNoValues = "Поле не содержит значений";
inline constexpr const char* SNotTaught = "Сеть не обучена на данных";
inline constexpr const char* SLayerNotBuilt = "Слой %d не построен";
inline constexpr const char* SBatchNetwork = "Сеть не подходит для пакетного обучения";

}  // namespace qv
