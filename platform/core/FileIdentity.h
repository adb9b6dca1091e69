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
    // The identity of the open file `fd` (exists == false when it cannot be asked). A writer that
    // replaces a file by renaming takes it before the rename: the rename keeps device, inode, size
    // and modification time, so it is the identity the file has once it carries the name.
    static FileIdentity ofDescriptor(int fd);

    bool operator==(const FileIdentity& other) const = default;
};
