#pragma once
// The heap's freed pages given back to the system: a game left behind frees tens of MiB in
// pieces (map chunks, textures, the wave) that the allocator would otherwise keep resident.
namespace mirelune {

// Cheap enough between screens; a no-op where the C library has no such call.
void release_freed_memory();

}  // namespace mirelune
