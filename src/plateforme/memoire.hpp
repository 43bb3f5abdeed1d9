#pragma once

/// The process's memory as the system's allocator keeps it.
namespace plateforme {

/// Hands back to the system what the allocator keeps free after a burst of work, such as one
/// recognition: its buffers, freed, would otherwise stay counted in the resident memory, a
/// little more with each thread that held some. Never fails.
void rendre_memoire();

}  // namespace plateforme
