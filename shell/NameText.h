#pragma once
// Names the window shows or makes from a workbook's names: a worksheet's name as the file
// stores it may hold character references ("Notes &amp; Terms"), which the title, the
// status bar and proposed file names show decoded.

#include <QString>

namespace vellorin::NameText {

// The name with its character references (&amp; &lt; &gt; &quot; &apos; &#N; &#xN;)
// decoded; anything else, a stray "&" included, is kept as written.
QString Decoded(const QString& name);

// A file name made from `name`: the characters no file name may hold on any common system
// (/ \ : * ? " < > | and control characters) become "_".
QString FileNameSafe(QString name);

} // namespace vellorin::NameText
