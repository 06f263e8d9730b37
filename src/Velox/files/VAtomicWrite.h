// Writing a whole file as one step, for everything the program and the tools
// write (settings, records, screenshots, archives, generated content).
//
// VWriteFileAtomic writes the bytes to a temporary file beside the target
// ("<path>.tmp"), flushes it to the disk and renames it over the target. A
// reader, or the next run after a crash, sees either the old file or the whole
// new one, never a part. A failed write (no folder, a full disk, a target that
// cannot be replaced) removes the temporary file, leaves the old file as it was
// and returns E_FAIL with errno telling why; it traces nothing, so that tools
// can report in their own way.
//
// The path is a disk path (game paths go through VWriteFileAtomically of
// VFile.h); folders are not created. This file depends on nothing else of the
// engine, so tools that do not link the engine can build it in.
#pragma once

#include "Velox/core/VStatus.h"

#include <cstddef>
#include <string>

Status VWriteFileAtomic(const std::string& path, const void* bytes, std::size_t size);
