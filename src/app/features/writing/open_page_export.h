#pragma once

// The editor's Ctrl+Alt+E: exports the page the writing holder has open, from whichever
// host the editor sits in.
namespace open_page_export {
void registerFactories();
}  // namespace open_page_export
