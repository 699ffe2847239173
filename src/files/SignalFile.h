// Signal data files (".SAV"): everything a calculator window shows, in an INI file with one
// section "Main".
#pragma once

#include <string>

namespace qv {

class TfrmNeuralNetExtend;

/// Writes every key of the window into the file, in the order of a file the program makes.
/// The no-data flags are computed from the price fields now and stored program-wide first.
void WriteSignalFile(TfrmNeuralNetExtend& Form, const std::string& FileName);
/// Reads a signal data file into the window: prices, chart series, loaded price list,
/// choices, kinds, texts and flags. A file that cannot be read as text changes nothing.
void ReadSignalFile(TfrmNeuralNetExtend& Form, const std::string& FileName);
/// Restores the result display after ReadSignalFile when the file holds a completed
/// calculation (NotCalculated false).
void RestoreResultDisplay(TfrmNeuralNetExtend& Form);

}  // namespace qv
