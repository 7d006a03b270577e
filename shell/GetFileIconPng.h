#pragma once
// The icon of the file button: a 16 by 16 PNG of a spreadsheet page marked with a
// large X, kept as Base64 text and decoded when the button opens.

namespace vellorin {

inline constexpr char GetFileIconPng[] =
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAhUlEQVR42mNggIKEhIT/+DADIQBShAxWnV2PwidoCC"
    "ED7ty5g98QkKREngUYgzSjY5ABIAxTg9MFyIYgOx/ZAqwuQfYCTCEyQBbDaQCyk5Fdgu41gi6ABSJMIzYv0cYAqnmB"
    "7EDEFY3oXsJpAL6EhO41DAPQnY3NBcjeITkvEBULpGCYPgDgFQcobXXnvQAAAABJRU5ErkJggg==";

} // namespace vellorin
