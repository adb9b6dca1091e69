#pragma once
// FileIdentity: what tells one state of a file on disk from another (device, inode, size and
// modification time to the nanosecond), or that nothing is there. A document records it when it
// reads or saves its file and compares it before it writes again: a different identity means that
// someone else changed, replaced, moved or deleted the file since.
//
// A saving program that writes a temporary file and renames it over the old one gives a new inode
// even when size and time happen to match, so a replacement is always told apart.
//
// A plain value; any thread.

#include <QString>
#include <QtGlobal>

struct FileIdentity {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    // The identity of what is at `path` now (symbolic links followed); absent files answer
    // exists == false.
    static FileIdentity ofPath(const QString& path);

    bool operator==(const FileIdentity& other) const = default;
};
