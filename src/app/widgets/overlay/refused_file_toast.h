#pragma once

// Tells the author that a file they named (picked, dropped) was not opened: only a
// regular file of at most regularFileCap() bytes is read.
void showRefusedFileToast();
