#pragma once
// Bindings of the audio tab over one track and one piece of the project. A track binding finds its
// track by id in the document's current project each time; a piece binding finds its piece in the
// track the same way. Writing a track replaces it in place (order kept) and then tells the editor's
// players; writing a track or a piece that has gone meanwhile writes nothing.

#include "editor/inspectors/support/DocumentBinding.h"
#include "project/AudioTrack.h"
#include "project/EnumRawValue.h"

#include <QVariant>

#include <functional>

namespace pal {

// `afterWrite` runs after every write of the track (the players follow the project).
DocumentBinding<AudioTrack> bindAudioTrack(ProjectDocument& document, const Uuid& trackID,
                                           std::function<void()> afterWrite);
DocumentBinding<AudioClip> bindAudioClip(const DocumentBinding<AudioTrack>& track, const Uuid& clipID);

// A track of one piece has one level, kept by the track: "Volume" reads the piece's own volume
// while it has one, else the track's; writing stores the track's volume and drops the piece's.
DocumentBinding<double> bindSharedVolume(const DocumentBinding<AudioTrack>& track, const DocumentBinding<AudioClip>& clip);
// Muted when the track is; writing stores the track's mute and unmutes the piece.
DocumentBinding<bool> bindSharedMute(const DocumentBinding<AudioTrack>& track, const DocumentBinding<AudioClip>& clip);
// The piece's own volume, reading the track's while it has none.
DocumentBinding<double> bindPieceVolume(const DocumentBinding<AudioTrack>& track, const DocumentBinding<AudioClip>& clip);
// One switch of the microphone's clean-up. No stored record means both are on; writing stores a
// whole record.
DocumentBinding<bool> bindEnhancement(const DocumentBinding<AudioTrack>& track, bool MicrophoneEnhancementSettings::*field);

// An enumeration as the raw values a segmented control or tile grid carries.
template <RawValueEnum E>
DocumentBinding<QVariant> bindRawValue(DocumentBinding<E> binding)
{
    return DocumentBinding<QVariant>::storing(
        binding.document(),
        [binding](const RecordingProject& project) {
            return QVariant(QString::fromUtf8(rawValue(binding.read(project)).data(),
                                              qsizetype(rawValue(binding.read(project)).size())));
        },
        [binding](ProjectDocument&, const QVariant& value) {
            if (const auto parsed = enumFromRawValue<E>(value.toString().toStdString()))
                binding.set(*parsed);
        });
}

} // namespace pal
