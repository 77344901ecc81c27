#pragma once

// Hands memory the program has freed back to the system. The C library keeps freed
// blocks for reuse; after a message of many megabytes (a push or a first
// synchronisation of thousands of pages) they would stay resident while the next large
// buffers are made elsewhere. Costs a few milliseconds: call it after large work only.
// Does nothing where the C library offers no such call.
void releaseFreedMemory();
