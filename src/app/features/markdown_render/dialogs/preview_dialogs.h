#pragma once

// Sets the slots of the viewing dialogs: the markdown preview of the open page, its
// saved versions, and the preview of an image link.
namespace preview_dialogs {
void registerFactories();
}
