#pragma once

// The two looks, in this order: a profile's appTheme is the position (0 light, 1 dark).
enum class AppThemes { light, dark };
