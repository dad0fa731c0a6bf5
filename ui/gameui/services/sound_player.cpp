// SSoundPlayer: each request goes to the audio system once, with the arguments the UI always uses.
#include "ui/gameui/services/sound_player.h"

#include "engine/graphic/iaudio_system.h"

namespace ZGUI {

SSoundPlayer& SSoundPlayer::Instance()
{
    static SSoundPlayer s_Player;
    return s_Player;
}

int SSoundPlayer::play(const String& sound)
{
    if (!m_pAudio || sound.empty()) return 1;
    m_pAudio->PlaySound(sound.c_str(), m_fVolume, 1.0f, false, 0, -1, 0);
    return 0;
}

int SSoundPlayer::stop(const String& sound)
{
    if (!m_pAudio || sound.empty()) return 1;
    m_pAudio->StopSound(sound.c_str(), -1);
    return 0;
}

int SSoundPlayer::pause(const String& sound, bool pause)
{
    if (!m_pAudio || sound.empty()) return 1;
    m_pAudio->PauseSound(sound.c_str(), pause, -1);
    return 0;
}

int SSoundPlayer::setVolume(float volume)
{
    m_fVolume = volume;
    return 0;
}

}  // namespace ZGUI
