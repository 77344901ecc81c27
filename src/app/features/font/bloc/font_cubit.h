#pragma once

#include "app/core/state/cubit.h"
#include "domain/core/usecase.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

struct FontState {
    bool operator==(const FontState &) const = default;
};
// The only state: the holder keeps its fonts in files and the registry, not in state.
struct FontInitial final : FontState {};

// Checks, downloads, imports and registers the editor fonts. A font's file in the data
// folder ("fonts/<Key>-Regular.ttf") is what makes it available; only keys of the font
// table ever name a file, so nothing from a profile or the network reaches a path.
class FontCubit : public Cubit<FontState> {
public:
    using Download = UseCase<DynamicValue, DownloadParams>;

    explicit FontCubit(std::shared_ptr<Download> downloadUseCase, QObject *parent = nullptr);

    // Makes the key's font usable, downloading its file when it is missing; true once
    // the font is registered. A downloaded file that holds no font is deleted, so a
    // later try fetches it again.
    QCoro::Task<bool> loadFont(QString key);
    // Whether the key's font can be used without a download ("" counts as usable).
    bool checkFont(const QString &key) const;
    // Lets the user pick a TrueType file, makes it the custom font and registers it;
    // nothing when the user cancels, false when the file holds no font (the earlier
    // custom font stays as it was). The file replaces the earlier custom font only once
    // it is saved whole. Throws when the folder or the file cannot be written, and
    // RefusedFileError when the picked file is not a regular one or is larger than
    // regularFileCap() (nothing is read from it then).
    QCoro::Task<std::optional<bool>> importFont();

    // "<data folder>/fonts/"
    static QString folder();
    // The file of a key of the table; "" for any other key.
    static QString filePath(const QString &key);
    // Where the font host serves the key's file and its preview picture.
    static QString fileUrl(const QString &key);
    static QString previewUrl(const QString &key);

private:
    std::shared_ptr<Download> downloadUseCase_;
};
