#include "ui/chart_export.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace ketrano {

TPagePlacement PlaceOnPage(int width, int height, double pageWidth, double pageHeight) {
  if (width <= 0 || height <= 0) return {};
  const double scale = std::min(pageWidth / width, pageHeight / height);
  return {(pageWidth - scale * width) / 2, 0, scale};
}

void SaveWhole(const QString& path, std::string_view bytes) {
  QSaveFile file(path);
  const auto fail = [&path](const QString& reason) {
    throw std::runtime_error(("'" + path + "' に保存できません: " + reason).toStdString());
  };
  // Unbuffered: Qt 6.4's commit() renames the file even when the flush of a buffered tail
  // failed (seen under a file-size limit), so every byte is written, and checked, here.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) fail(file.errorString());
  const auto size = static_cast<qint64>(bytes.size());
  errno = 0;
  if (file.write(bytes.data(), size) != size) {
    // A short write sets no error on the file; the system's reason is in errno.
    const int error = errno;
    fail(error != 0 ? QString::fromStdString(std::generic_category().message(error))
                    : file.errorString());
  }
  // commit() syncs and renames; when it fails, or when the file is destroyed without it, the
  // temporary file is removed and the old one stays.
  if (!file.commit()) fail(file.errorString());
}

QByteArray ReadWhole(const QString& path) {
  QFile file(path);
  const auto fail = [&path, &file] {
    throw std::runtime_error(("'" + path + "' を開けません: " + file.errorString()).toStdString());
  };
  if (!file.open(QIODevice::ReadOnly)) fail();
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) fail();
  return bytes;
}

}  // namespace ketrano
