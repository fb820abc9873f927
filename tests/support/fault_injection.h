#pragma once

#include <QString>

#include <functional>

namespace velmora::test {

// Failing renames and deletes on demand. Test programs are linked with the
// C library's rename, renameat2 and unlink wrapped (see tests/CMakeLists.txt),
// so the program's own code runs unchanged and meets the failure where the
// file system would give it.

// Called before every rename with (from, to); a non-zero return is taken as
// the errno of a failed rename. Null: renames run as they are.
using RenameFault = std::function<int(const QString& from, const QString& to)>;
void SetRenameFault(RenameFault fault);

// Called before every unlink with the path; a non-zero return is taken as the
// errno of a failed delete. Null: deletes run as they are.
using DeleteFault = std::function<int(const QString& path)>;
void SetDeleteFault(DeleteFault fault);

} // namespace velmora::test
