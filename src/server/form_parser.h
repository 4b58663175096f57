// The fields of an application/x-www-form-urlencoded text (a POST body or a query string):
// "a=1&b=x+y%21" gives a = "1", b = "x y!". Whatever a station sends is only data here.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbra::server {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Splits at "&" (and ";"), each part at its first "="; "+" is a space and "%XX" the byte XX. A
// "%" not followed by two hex digits stays as it is. Empty parts are skipped; a part without
// "=" is a field with an empty value. At most `maxFields` fields are kept.
FormFields ParseForm(std::string_view text, std::size_t maxFields = 64);

// Percent-decoding alone ("+" as a space).
std::string DecodeFormText(std::string_view text);

// The value of the first field named `name`, if any.
const std::string* FindField(const FormFields& fields, std::string_view name);

}  // namespace nimbra::server
