// The names of the run's three output files, all in the working folder:
// the full-sided response, which the inverse reads back, and the two time
// histories.
#pragma once

namespace zelvane {

inline constexpr const char* response_file_name = "fourier_response.txt";
inline constexpr const char* time_history_file_name = "inv_fourier.out";
inline constexpr const char* real_history_file_name = "real_inv.out";

}  // namespace zelvane
