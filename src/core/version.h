#pragma once

namespace qw::core {

inline constexpr const char* kVersion = "12.6za";

}  // namespace qw::core
