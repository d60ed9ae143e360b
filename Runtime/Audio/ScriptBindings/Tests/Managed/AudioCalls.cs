using System;
using ZolvaEngine;

namespace AudioBindingsTests
{
    // Drives the audio internal calls the way game scripts do.
    public static class AudioCalls
    {
        public static int s_ConfigurationChanges;
        public static bool s_LastDeviceWasChanged;

        public static float SetAndGetVolume(AudioSource source, float volume)
        {
            source.volume = volume;
            return source.volume;
        }

        public static float SetAndGetPitch(AudioSource source, float pitch)
        {
            source.pitch = pitch;
            return source.pitch;
        }

        public static void Play(AudioSource source)
        {
            source.Play();
        }

        public static void PlayDelayed(AudioSource source, long samples)
        {
            source.Play((ulong)samples);
        }

        public static void PlayOneShot(AudioSource source, AudioClip clip)
        {
            source.PlayOneShot(clip);
        }

        public static void PlayOneShotScaled(AudioSource source, AudioClip clip, float volumeScale)
        {
            source.PlayOneShot(clip, volumeScale);
        }

        public static AudioClip GetClip(AudioSource source)
        {
            return source.clip;
        }

        public static void SetClip(AudioSource source, AudioClip clip)
        {
            source.clip = clip;
        }

        public static void SetMute(AudioSource source, bool mute)
        {
            source.mute = mute;
        }

        public static void SetPlayOnAwake(AudioSource source, bool playOnAwake)
        {
            source.playOnAwake = playOnAwake;
        }

        public static float Length(AudioClip clip)
        {
            return clip.length;
        }

        // Listens once however often a test asks, so a repeated test counts one call per reset.
        public static void ListenForConfigurationChanges()
        {
            AudioSettings.OnAudioConfigurationChanged -= CountConfigurationChange;
            AudioSettings.OnAudioConfigurationChanged += CountConfigurationChange;
        }

        static void CountConfigurationChange(bool deviceWasChanged)
        {
            ++s_ConfigurationChanges;
            s_LastDeviceWasChanged = deviceWasChanged;
        }

        public static int ConfigurationChanges()
        {
            return s_ConfigurationChanges;
        }
    }
}
