#pragma once

// The small file and folder helpers of the engines: an owned file descriptor, whole writes, folder
// paths.

#include <QString>

#include <utility>

namespace zb::backup {

// Owns one open file descriptor and closes it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1);

private:
    int m_fd;
};

// Writes all of data to fd (retrying interrupted and partial writes); false with the system's
// message in *error.
bool writeAll(int fd, const char *data, qint64 size, QString *error);

// Creates a folder with its parents; false with "<path>: <reason>" when it does not exist
// afterwards.
bool makeFolderPath(const QString &path, QString *error);

// The path without trailing "/" (the root folder stays "/").
QString withoutTrailingSlash(const QString &path);

} // namespace zb::backup
