#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// Files exchanged with other programs are Windows-1252 text.
QByteArray ToCp1252(const QString& text);
QString FromCp1252(const QByteArray& bytes);

} // namespace velmora
