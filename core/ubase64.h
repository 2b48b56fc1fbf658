// Base64 for pictures in data URLs: 57-byte blocks, one CR LF ended line each.
#pragma once

#include <string>
#include <string_view>

std::string base64Encode(std::string_view bytes);
// Characters outside the alphabet are skipped; "=" ends a group.
std::string base64Decode(std::string_view text);
