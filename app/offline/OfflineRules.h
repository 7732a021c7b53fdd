#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

namespace talvo::offline {

// Every rule takes the URL path in lower case without query; tests are substring tests.
bool isCacheablePath(const QString& path);
bool isWriteMethod(const QByteArray& method);
std::chrono::seconds freshnessWindow(const QString& path);
std::chrono::seconds retentionWindow(const QString& path);
QString sectionLabel(const QString& path);

// The lower-cased path segments from the first "warehouse" (else the first "courier") to the end; empty when
// neither occurs.
QStringList roleSegments(const QString& url);
// The same from a URL path that is already parsed, for scans that parse each URL once.
QStringList roleSegmentsOfPath(const QString& path);
bool isInvalidatingWrite(const QStringList& written);
bool isInvalidatedBy(const QStringList& written, const QStringList& cached);

} // namespace talvo::offline
