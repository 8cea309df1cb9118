#pragma once
// Records the wave files played instead of playing them.
#include "core/Sound.h"

#include <QStringList>

class SoundRecorder final : public SoundPlayer {
public:
    SoundRecorder() { SoundPlayer::install(this); }
    ~SoundRecorder() override { SoundPlayer::install(nullptr); }
    void play(const QString& path) override { played << path; }
    QStringList played;
};
