#pragma once
// The build's version numbers as the text the window shows.

#include <QString>

namespace vellorin {

// "Version " followed by major, minor and revision joined by ".".
QString LongVersionText();

} // namespace vellorin
