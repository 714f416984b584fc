#pragma once

#include <QString>

namespace vexlo::NumberText {

// Numbers the server sends as text, read the way the phone's text-to-number calls read them: the
// longest number at the start (after white space), 0 when the text does not start with one. Never
// throws, never decides on a half-read text silently.
float readFloat(const QString& text);
qint64 readInteger(const QString& text);
// The leading number as written ("12.5" of "12.5%"), empty when there is none.
QString numberPrefix(const QString& text);

} // namespace vexlo::NumberText
