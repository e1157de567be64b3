#pragma once
// Letter-level forms of read words that the letters' shapes cannot settle and the words
// around them can.
#include <string>
#include <string_view>

namespace quillet {

// The word with its file-name ending in small letters: the ending after a word's last full stop
// ("xltx" in "(*.xltx)", "xlsx" in "report.xlsx") is written in small letters, and capital I's
// between two of them are the small l's they look like in sans-serif fonts (the models read
// "xItx"). An ending of more than four letters, one with another capital letter ("Foo.ImgUrl")
// and a call ("key.strIp()") are left as read.
std::string withSmallEnding(std::string_view word);

// The word with each small i between small letters of its file-name ending (see withSmallEnding)
// as a small l: what the models read as "(*.xitx)" where the ink shows no dot is "(*.xltx)".
std::string withEndingIsAsLs(std::string_view word);

}  // namespace quillet
