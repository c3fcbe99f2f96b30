// The encoders our tools and tests use to make movies and music: MPEG-4
// video with PCM sound in Matroska, and FLAC.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <vector>

#include "platform/media.h"

namespace {

// Encodes generated pictures and 16-bit sound into Matroska and FLAC files through FFmpeg. Output
// owns the container and its file, Encoder a codec and its packet, Picture the RGB buffer and the
// converted frame; their destructors clean up on early returns too. The order is fixed: open the
// output, add the streams, write the header, encode the frames, drain the encoders with a null
// frame, write the trailer. Packets reach the file through encode, which also converts their
// timestamps.
struct Output {
    AVFormatContext* format = nullptr;
    bool header = false;

    // Formats marked AVFMT_NOFILE do their own input and output, so no file is opened for them.
    // After a failure the destructor releases whatever was already made.
    bool open(const char* path, const char* kind) {
        return avformat_alloc_output_context2(&format, nullptr, kind, path) >= 0 &&
               (format->oformat->flags & AVFMT_NOFILE || avio_open(&format->pb, path, AVIO_FLAG_WRITE) >= 0);
    }
    ~Output() {
        if (!format) return;
        // The file is closed before the context is freed, because the handle is stored in the
        // context.
        if (format->pb && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};

// The stream is borrowed: it belongs to the output's format context and is freed with it. The
// packet may be null after a failed allocation, which open_codec checks.
struct Encoder {
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = av_packet_alloc();
    ~Encoder() {
        avcodec_free_context(&context);
        av_packet_free(&packet);
    }
};

// Sends a frame (none: drain) and writes every packet that comes out.
bool encode(Output& out, Encoder& encoder, AVFrame* frame) {
    // A null frame starts draining, after which this encoder accepts no more frames.
    if (avcodec_send_frame(encoder.context, frame) < 0) return false;
    for (;;) {
        const int got = avcodec_receive_packet(encoder.context, encoder.packet);
        // Both are normal ends: EAGAIN means the encoder needs another frame first, EOF that it is
        // fully drained.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return false;
        // The muxer may choose its own stream time base when the header is written. With 1/25 in
        // the codec and 1/1000 in the stream, timestamp 3 becomes 120.
        av_packet_rescale_ts(encoder.packet, encoder.context->time_base, encoder.stream->time_base);
        encoder.packet->stream_index = encoder.stream->index;
        // This call takes over the packet's data and leaves the packet blank, ready for the next
        // round.
        if (av_interleaved_write_frame(out.format, encoder.packet) < 0) return false;
    }
}

// The encoder's codec context for a stream; with `global_header` its headers
// go into the stream's header, else into the video itself.
bool open_codec(Encoder& encoder, AVCodecID id, void (*set_up)(AVCodecContext*, const void*), const void* data,
                bool global_header) {
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec || !encoder.packet) return false;
    encoder.context = avcodec_alloc_context3(codec);
    if (!encoder.context) return false;
    encoder.context->thread_count = 1;
    // Must run before avcodec_open2, which reads the size, format and rate set here.
    set_up(encoder.context, data);
    if (global_header) encoder.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return avcodec_open2(encoder.context, codec, nullptr) >= 0;
}

bool add_stream(Output& out, Encoder& encoder, AVCodecID id, void (*set_up)(AVCodecContext*, const void*),
                const void* data) {
    encoder.stream = avformat_new_stream(out.format, nullptr);
    if (!encoder.stream ||
        !open_codec(encoder, id, set_up, data, (out.format->oformat->flags & AVFMT_GLOBALHEADER) != 0)) {
        return false;
    }
    encoder.stream->time_base = encoder.context->time_base;
    // Copied only after the codec is open, since opening it can produce header data that the
    // stream's parameters must include.
    return avcodec_parameters_from_context(encoder.stream->codecpar, encoder.context) >= 0;
}

struct VideoSetUp {
    int width, height, fps;
};

void set_up_video(AVCodecContext* c, const void* data) {
    const VideoSetUp& v = *static_cast<const VideoSetUp*>(data);
    c->width = v.width;
    c->height = v.height;
    // One tick per picture, so a frame's timestamp is simply its index.
    c->time_base = {1, v.fps};
    c->framerate = {v.fps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = 12;
    // Eight bits per pixel for each second, whatever the frame rate: 320 x 240 gives 614400 bits a
    // second.
    c->bit_rate = static_cast<int64_t>(v.width) * v.height * 8;
}

// The frame the encoder takes, and the conversion into it from packed RGB,
// for one picture size.
struct Picture {
    int width = 0, height = 0;
    SwsContext* sws = nullptr;
    AVFrame* frame = av_frame_alloc();
    std::vector<uint8_t> rgb;

    Picture() = default;
    // Copies would free the same converter and frame twice.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    // Can be called again for a new size: the old converter and frame buffer are released first,
    // and the frame object is reused.
    bool make(int w, int h) {
        sws_freeContext(sws);
        av_frame_unref(frame);
        width = w;
        height = h;
        // Both sizes are the same, so only the pixel format changes.
        sws = sws_getContext(w, h, AV_PIX_FMT_RGB24, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                             nullptr);
        rgb.assign(static_cast<size_t>(w) * h * 3, 0);
        if (!sws || !frame) return false;
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = w;
        frame->height = h;
        // The buffer is sized from the format, width and height, so they must be set beforehand.
        return av_frame_get_buffer(frame, 0) >= 0;
    }
    ~Picture() {
        av_frame_free(&frame);
        sws_freeContext(sws);
    }
};

// Sides must be even because YUV 4:2:0 stores colour at half the width and height.
bool size_ok(int width, int height) { return width >= 16 && height >= 16 && width % 2 == 0 && height % 2 == 0; }

struct SoundSetUp {
    int rate;
    int channels;
    AVSampleFormat format;
};

void set_up_sound(AVCodecContext* c, const void* data) {
    const SoundSetUp& s = *static_cast<const SoundSetUp*>(data);
    c->sample_rate = s.rate;
    c->sample_fmt = s.format;
    av_channel_layout_default(&c->ch_layout, s.channels);
    // One tick per sample, so encode_sound can use a running sample count as the timestamp.
    c->time_base = {1, s.rate};
}

// Sends samples [from, to) of interleaved 16-bit sound in frames the
// encoder accepts.
bool encode_sound(Output& out, Encoder& encoder, const int16_t* samples, size_t from, size_t to,
                  int channels, int64_t* pts) {
    // PCM reports a frame size of 0 and takes any length, so 1024 is used. A codec with a fixed
    // size, such as FLAC, accepts a shorter frame only as its last, so its sound must be sent in
    // one call, not in ranges as the movie's PCM is.
    const int chunk = encoder.context->frame_size > 0 ? encoder.context->frame_size : 1024;
    AVFrame* frame = av_frame_alloc();
    bool ok = frame != nullptr;
    while (ok && from < to) {
        const int count = static_cast<int>(std::min<size_t>(chunk, to - from));
        // The unref at the end of each round clears these fields, so they are set again every
        // time.
        frame->nb_samples = count;
        frame->format = encoder.context->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &encoder.context->ch_layout);
        frame->sample_rate = encoder.context->sample_rate;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        if (!ok) break;
        // Interleaved samples all lie in the first plane. Positions count sample frames, so they
        // are multiplied by the channels: in stereo, frame 1024 starts at element 2048.
        std::copy(samples + from * channels, samples + (from + count) * channels,
                  reinterpret_cast<int16_t*>(frame->data[0]));
        frame->pts = *pts;
        *pts += count;
        from += count;
        ok = encode(out, encoder, frame);
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
    return ok;
}

}  // namespace

bool media_write_movie(const char* path, const MediaMovieSpec& spec) {
    const bool resizes = spec.resize_at != 0;
    // A change of size needs at least one picture before it and one from it on, so resize_at must
    // lie between 1 and frames - 1.
    if (!path || !spec.fill || spec.frames < 1 || spec.fps < 1 || !size_ok(spec.width, spec.height) ||
        (resizes && (spec.resize_at < 1 || spec.resize_at >= spec.frames ||
                     !size_ok(spec.resize_width, spec.resize_height)))) {
        return false;
    }
    // This setting holds for the whole process, not just for this call.
    av_log_set_level(AV_LOG_QUIET);
    // Declared before the encoders, so it is destroyed after them.
    Output out;
    Encoder first_video, resized_video, sound;
    const VideoSetUp video_set_up = {spec.width, spec.height, spec.fps};
    const SoundSetUp sound_set_up = {spec.sound_rate, 1, AV_SAMPLE_FMT_S16};
    const bool with_sound = spec.sound && spec.sound_frames > 0;
    // Every stream has to exist before the header is written, which is why the sound stream is
    // added here even though its samples come later.
    if (!out.open(path, "matroska") || !add_stream(out, first_video, AV_CODEC_ID_MPEG4, set_up_video, &video_set_up) ||
        (with_sound && !add_stream(out, sound, AV_CODEC_ID_PCM_S16LE, set_up_sound, &sound_set_up)) ||
        avformat_write_header(out.format, nullptr) < 0) {
        return false;
    }
    Encoder* video = &first_video;
    Picture picture;
    bool ok = picture.make(spec.width, spec.height);
    int64_t sound_pts = 0;
    size_t sound_done = 0;
    for (int i = 0; ok && i < spec.frames; ++i) {
        if (resizes && i == spec.resize_at) {
            // The first encoder is drained; the second one, on the same
            // stream, carries the new size in the headers of its pictures.
            const VideoSetUp resized = {spec.resize_width, spec.resize_height, spec.fps};
            // encode takes the stream index and time base from here; add_stream, which would set
            // it, is not called for the second encoder.
            resized_video.stream = first_video.stream;
            ok = encode(out, first_video, nullptr) &&
                 open_codec(resized_video, AV_CODEC_ID_MPEG4, set_up_video, &resized, false) &&
                 picture.make(spec.resize_width, spec.resize_height);
            video = &resized_video;
            if (!ok) break;
        }
        spec.fill(i, picture.width, picture.height, picture.rgb.data(), spec.data);
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a buffer of its own before it is overwritten.
        ok = av_frame_make_writable(picture.frame) >= 0;
        const uint8_t* planes[1] = {picture.rgb.data()};
        const int pitches[1] = {picture.width * 3};
        ok = ok && sws_scale(picture.sws, planes, pitches, 0, picture.height, picture.frame->data,
                             picture.frame->linesize) > 0;
        picture.frame->pts = i;
        ok = ok && encode(out, *video, picture.frame);
        if (ok && with_sound) {
            // Sound up to the end of this frame, so the two stay interleaved.
            const size_t until = std::min(spec.sound_frames,
                                          static_cast<size_t>((i + 1) * int64_t{spec.sound_rate} / spec.fps));
            // The limit is worked out from the start of the movie, so rounding does not build up:
            // at 22050 Hz and 24 frames a second it is 918 after the first picture and 1837 after
            // the second.
            ok = encode_sound(out, sound, spec.sound, sound_done, until, 1, &sound_pts);
            sound_done = std::max(sound_done, until);
        }
    }
    ok = ok && encode(out, *video, nullptr);
    if (ok && with_sound) {
        // Sound that lasts longer than the pictures is written here, then the sound encoder is
        // drained.
        ok = encode_sound(out, sound, spec.sound, sound_done, spec.sound_frames, 1, &sound_pts) &&
             encode(out, sound, nullptr);
    }
    // The trailer comes first in the condition so that it is written even after an encoding
    // failure; the result is still false then.
    return av_write_trailer(out.format) >= 0 && ok;
}

bool media_write_flac(const char* path, const int16_t* samples, size_t frames, int channels, int rate) {
    if (!path || !samples || frames == 0 || (channels != 1 && channels != 2) || rate < 1000) return false;
    av_log_set_level(AV_LOG_QUIET);
    Output out;
    Encoder sound;
    const SoundSetUp set_up = {rate, channels, AV_SAMPLE_FMT_S16};
    if (!out.open(path, "flac") || !add_stream(out, sound, AV_CODEC_ID_FLAC, set_up_sound, &set_up) ||
        avformat_write_header(out.format, nullptr) < 0) {
        return false;
    }
    int64_t pts = 0;
    // The drain brings out packets the encoder still holds; without it the end of the sound could
    // be lost.
    const bool ok = encode_sound(out, sound, samples, 0, frames, channels, &pts) && encode(out, sound, nullptr);
    return av_write_trailer(out.format) >= 0 && ok;
}
