#pragma once

#include "FramingMemory.h"
#include "conversion/FramePalette.h"
#include "conversion/Framing.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zt3 {

class FramingJob;
class WorkbenchCore;
struct ConvertedMaterial;
struct DecodedSource;

// The window's framing choices for the prepared material. Each frames the material again
// from its decoded source, without ffmpeg, off the main thread (FramingJob): the preview
// follows at once, the material's files once the adjustments pause. The picture follows a
// drag of the preview (parts of its size), zooms by steps (1 to 8), shows whole or cut,
// or goes back to the centred cover-crop; scaling, background and dithering are choices.
class FramingFlow : public QObject {
    Q_OBJECT
public:
    explicit FramingFlow(WorkbenchCore& core, QObject* parent = nullptr);

    // New material is converted: the old one's framing no longer counts, and the one of
    // `key` (its size known once `take` follows) is what the choices are remembered for.
    void reset(const MaterialKey& key);
    // The converted material, framed as it came, is what the choices now change.
    void take(const ConvertedMaterial& material);
    const Framing& framing() const { return framing_; }
    // No framing is made or written: the files hold what is shown.
    bool isSettled() const;
    // Runs `then` once the files hold what the preview shows; forgotten when the framing
    // fails or new material comes.
    void whenSettled(std::function<void()> then);
    // The preview shows the material's newest framing, turned as the orientation says.
    void applyPreviewOrientation();

    void scalingChanged(int index); // 0 sharp pixels, 1 smooth
    void backgroundChanged(int index);
    void ditherToggled(bool dither);
    void previewDragged(double dx, double dy);
    void previewZoomed(int steps);
    void wholePictureToggled(bool whole);
    void resetFraming();

private:
    // Whether the material can be framed again now: there is one, and nothing runs.
    bool takesFraming() const;
    // The framing controls and lines show `framing_`.
    void showChoices();
    // The colour dialog's colour as the background of `chosen`, once it is answered.
    void askForOtherBackground(Framing chosen);
    // Asks for the material framed as `framing` says; the controls show it at once.
    void reframe(const Framing& framing);
    // The files hold the framing shown: it is logged and remembered for the picture, and
    // what waited for it goes on.
    void written(const Framing& framing);
    void failed(const QString& description, const QString& details);

    WorkbenchCore& core_;
    std::shared_ptr<const DecodedSource> decoded_;
    Framing framing_; // the newest choice
    QPointer<FramingJob> job_;
    MaterialKey key_; // the picture the framing is remembered for
    std::optional<RGB8> otherBackground_; // the last colour chosen in the colour dialog
    std::function<void()> whenSettled_;
};

} // namespace zt3
