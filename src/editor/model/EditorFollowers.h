#pragma once
// What the editor plays besides its pictures — the audio tracks, the video overlays and the click and
// key sounds — made for one view model: its playback state read live through the context the sound
// players expect, its own click and key players, its recorded clicks and key presses.

#include "editor/audio/AudioTrackPlayer.h"
#include "editor/audio/OverlayVideoPlayer.h"
#include "editor/model/EditorPlaybackFollower.h"

namespace pal {

// The follower factory the application hands to the view model. A model without sound players
// (no sound output) gets followers whose clicks and keys play nowhere.
EditorPlaybackFollowerFactory editorPlaybackFollowers(AudioTrackPlayerFactory makeTrackPlayer,
                                                      OverlayVideoPlayerFactory makeOverlayPlayer);

} // namespace pal
