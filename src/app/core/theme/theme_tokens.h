#pragma once

#include "app/core/theme/text_style.h"

#include <QColor>

// The text roles of the base theme (Material 3 names), read by widgets as
// "the theme's small title style" and the like.
struct TextTheme {
    TextStyle headlineSmall;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;
    TextStyle labelLarge;
    TextStyle labelMedium;
    TextStyle labelSmall;

    bool operator==(const TextTheme &) const = default;
};

// Every colour and metric one look sets. Widgets read these instead of writing colour
// literals, and repaint when the look changes. Values are ARGB; a colour "at N %" is
// stored with that alpha already applied.
struct ThemeTokens {
    bool dark = false;

    // Accent and surfaces.
    QColor accent;            // mint: colour-scheme primary and secondary, links, bullets
    QColor onAccent;          // text and spinners drawn on the accent
    QColor classicPrimary;    // "the theme's primary colour": a surface, white or ink grey
    QColor splash;            // ink splash
    QColor background;        // colour-scheme background
    QColor scaffoldBackground;
    QColor card;              // "the theme's card colour"
    QColor dialogBackground;
    QColor divider;
    QColor hover;
    QColor focus;             // focus highlight of controls
    QColor highlight;         // pressed highlight of toggle buttons
    QColor indicator;
    QColor shadow;            // soft drop shadows
    QColor textColor;         // default text colour (body text)
    QColor secondaryText;     // large body text as screens dim it
    QColor neutralGrey;       // 0xFF9E9E9E: toolbar text, field labels, cancel buttons
    QColor inkGrey;           // 0xFF50514F
    QColor error;             // validation messages

    // Top bar.
    QColor appBarBackground;
    QColor appBarForeground;
    QColor appBarSurfaceTint;  // transparent where the look sets none
    QColor toolbarText;
    qreal toolbarTextSize = 16;
    TextStyle appBarTitle;

    QColor bottomBar;

    // Floating action button.
    QColor fabBackground;
    QColor fabForeground;

    // Text fields.
    QColor fieldUnderline;       // not focused
    QColor fieldFocusedUnderline;
    int fieldFocusedUnderlineRadius = 4;  // top corners only
    QColor fieldLabel;
    TextStyle inputLabel;

    // Snack bars.
    QColor snackBarBackground;
    QColor snackBarActionText;
    QColor snackBarContentText;

    QColor toggleHighlight;

    // Chips.
    QColor chipBackground;
    QColor chipCheckMark;

    // Raised (elevated) buttons.
    QColor raisedButtonBackground;
    QColor raisedButtonForeground;

    // Icons.
    QColor iconColor;
    int iconSize = 18;

    // List tiles.
    int listTileRadius = 12;
    QColor listTileIconColor;

    int tooltipWaitMs = 500;
    int scrollbarThickness = 5;
    int checkboxRadius = 4;

    TextTheme text;

    // Component colours of the shared widgets (toasts, dialogs, loading, menus,
    // shimmers, word count, side menu, tree) that differ between the looks.
    QColor toastSuccess;
    QColor toastFail;
    QColor toastInfo;
    QColor toastText;
    QColor dialogMask;         // 0x75000000
    QColor dialogMaskDark;     // black at 87 %: page versions, sounds, marathon start
    QColor popupMenuMask;      // black at 54 %
    QColor loadingBox;
    QColor loadingForeground;
    QColor contextMenuBackground;
    QColor popupChipBackground;
    QColor popupChipGlyph;
    QColor snackButtonBackground;
    QColor snackButtonIcon;
    QColor shimmerBase;
    QColor shimmerHighlight;
    QColor wordCountText;
    QColor mainScreenBackground;
    QColor sideMenuGradientStart;  // bottom right
    QColor sideMenuGradientEnd;    // top left
    QColor sideMenuEntryForeground;
    QColor treeSelectedRow;
    QColor emptyDataText;

    // The accent where it carries text: as the text colour on the look's surfaces
    // (text buttons, links, marks, a selected row), and as the fill under white text
    // (filled buttons, a chosen segment). Mint itself is too light for either.
    QColor accentText;
    QColor accentFill;
    QColor danger;             // destructive actions and their warnings, as text
    QColor dangerFill;         // a destructive action's filled button, under onAccent
    QColor headlineInk;        // the sign-in screens' typed title
    QColor headlineShadow;
    QColor switchOn;
    QColor switchOff;
    QColor notebookCardInk;    // on the notebook's own colour
    QColor notebookCardShadow;
    QColor createNotebookFill;
    QColor createNotebookHover;
    QColor createNotebookPressed;
    QColor createNotebookGlyph;
    // The window's caption buttons: the Windows style (the close button's red, the
    // others' hover and pressed washes and glyphs) and the round style.
    QColor captionClose;
    QColor captionClosePressed;
    QColor captionCloseGlyph;
    QColor captionCloseGlyphPressed;
    QColor captionHover;
    QColor captionPressed;
    QColor captionGlyph;
    QColor captionGlyphPressed;
    QColor roundClose;
    QColor roundMinimize;
    QColor roundMaximize;
    QColor roundGlyph;

    bool operator==(const ThemeTokens &) const = default;
};
