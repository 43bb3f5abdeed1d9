#pragma once

/// The system's C library through the interpreter's foreign-function facility (`ctypes.CDLL`).
/// GNU's C library only; whatever the facility raises crosses as ErreurPython.
namespace hote::libc {

/// `malloc_trim(0)`: hands the free pages of every arena of the allocator back to the system.
/// True when some were.
bool rendre_pages_libres();

}  // namespace hote::libc
