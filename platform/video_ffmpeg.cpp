// Movie and music decoding on libavformat/libavcodec, with libswscale for
// the conversion into 16-bit pixels and libswresample for 16-bit sound.
// Outside files are hostile until decoded: picture sizes are bounded, every
// blocking step has a deadline, and decoding stays on the calling thread.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstring>
#include <deque>
#include <string>

#include "platform/media.h"

namespace {

using Clock = std::chrono::steady_clock;

// No single open or read may take longer than this.
constexpr auto IO_DEADLINE = std::chrono::seconds(10);
// Packets a decoder may reject in a row before the file counts as broken.
constexpr int MAX_BAD_PACKETS = 64;

struct Deadline {
    Clock::time_point until;
};

// libavformat calls this during blocking input work; a nonzero result makes it give up with an
// error.
int interrupt(void* data) { return Clock::now() > static_cast<Deadline*>(data)->until ? 1 : 0; }

// An input file with its deadline, shared by movies and music.
struct Input {
    AVFormatContext* format = nullptr;
    // The format context keeps a pointer to this field, so an Input must not be copied or moved
    // while it is open. Its owners, MediaMovie and MediaAudio, live on the heap and stay put.
    Deadline deadline;
    bool at_end = false;

    bool open(const char* path) {
        at_end = false;
        format = avformat_alloc_context();
        if (!format) return false;
        // One deadline covers both opening the file and probing its streams.
        deadline.until = Clock::now() + IO_DEADLINE;
        format->interrupt_callback = {interrupt, &deadline};
        // Limits the probing to 1 MiB of data and 5 seconds of stream time.
        format->probesize = 1 << 20;
        format->max_analyze_duration = 5 * AV_TIME_BASE;
        // On this failure format is null again, so close() has nothing to do. When only the stream
        // probing fails, the context is still open and the caller must call close().
        if (avformat_open_input(&format, path, nullptr, nullptr) < 0) return false;  // frees format
        return avformat_find_stream_info(format, nullptr) >= 0;
    }
    void close() {
        if (format) avformat_close_input(&format);
    }
    // The next packet, or false at the end (or on a read error).
    bool read(AVPacket* packet) {
        // The end is sticky: after one failed read no other is tried until open() starts over.
        if (at_end) return false;
        // Renewed for each packet, so time the caller spends between reads does not count against
        // it.
        deadline.until = Clock::now() + IO_DEADLINE;
        if (av_read_frame(format, packet) < 0) at_end = true;
        return !at_end;
    }
};

// The caller owns the returned context and frees it with avcodec_free_context. Null means there is
// no decoder for the stream or it would not open.
AVCodecContext* open_decoder(AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) return nullptr;
    // Must be set before avcodec_open2, which is where the decoder sets up its threading.
    context->thread_count = 1;
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

// Sound from any decoder, converted to 16-bit interleaved.
struct SoundConverter {
    SwrContext* swr = nullptr;
    // These describe the output, not the decoder's sound. convert() needs channels to turn frame
    // counts into sample counts.
    int rate = 0, channels = 0;

    bool open(const AVCodecContext* decoder, int out_rate, int out_channels) {
        AVChannelLayout out_layout;
        av_channel_layout_default(&out_layout, out_channels);
        AVChannelLayout in_layout;
        if (av_channel_layout_copy(&in_layout, &decoder->ch_layout) < 0 || in_layout.nb_channels < 1) {
            av_channel_layout_default(&in_layout, 1);
        }
        // Some streams give a channel count without saying which speaker is which. The usual
        // layout for that count is assumed, so two channels become left and right.
        if (in_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in_layout, in_layout.nb_channels);
        const int error = swr_alloc_set_opts2(&swr, &out_layout, AV_SAMPLE_FMT_S16, out_rate, &in_layout,
                                              decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in_layout);
        // On failure swr may still be allocated; close() frees it.
        if (error < 0 || swr_init(swr) < 0) return false;
        rate = out_rate;
        channels = out_channels;
        return true;
    }
    void close() { swr_free(&swr); }
    // Appends to out and leaves what is already there. The vector first grows to the converter's
    // upper bound, then shrinks to what was produced: with stereo, room for 1100 and 1024
    // delivered, it grows by 2200 values and keeps 2048.
    void convert(const AVFrame* frame, std::vector<int16_t>* out) {
        const int64_t room = swr_get_out_samples(swr, frame->nb_samples);
        // A frame whose bound is empty or above 4194304 samples per channel is skipped, which caps
        // the allocation a file can cause.
        if (room <= 0 || room > (1 << 22)) return;
        const size_t at = out->size();
        out->resize(at + static_cast<size_t>(room) * channels);
        uint8_t* target = reinterpret_cast<uint8_t*>(out->data() + at);
        const int got = swr_convert(swr, &target, static_cast<int>(room),
                                    const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        // A failed conversion counts as zero, which puts the vector back to its earlier size.
        out->resize(at + static_cast<size_t>(got > 0 ? got : 0) * channels);
    }
};

// Feeds a packet to a decoder and collects the frames it gives; false when
// the decoder rejected the packet.
template <typename OnFrame>
bool decode_packet(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame, OnFrame on_frame) {
    // A null packet tells the decoder to hand out what it still holds. AVERROR_EOF only says that
    // draining has already begun, so it is not a rejection.
    const int sent = avcodec_send_packet(decoder, packet);
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF) return false;
    // Emptying the decoder on every call makes room for the next packet. The frame is reused, so
    // on_frame must copy whatever it wants to keep.
    while (avcodec_receive_frame(decoder, frame) == 0) {
        on_frame(frame);
        av_frame_unref(frame);
    }
    return true;
}

int sound_channels(const AVCodecContext* decoder) {
    // Anything above stereo is mixed down by the converter: 6 channels give 2, and 1 stays 1.
    return decoder->ch_layout.nb_channels >= 2 ? 2 : 1;
}

bool picture_size_ok(int width, int height) {
    return width > 0 && height > 0 && width <= MEDIA_MAX_SIDE && height <= MEDIA_MAX_SIDE;
}

// One frame's conversion into 16-bit pixels. It is made for one source size
// and pixel format and one target size and format, and made anew whenever a
// frame differs in any of them: a stream may change its pictures part way.
// libswscale writes into a buffer of its own, aligned and padded as its
// vector code wants (which may store whole blocks past a row's last pixel);
// only the picture itself is copied out to the caller.
struct Conversion {
    SwsContext* sws = nullptr;
    int source_width = 0, source_height = 0;
    int source_format = AV_PIX_FMT_NONE;
    int width = 0, height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    // av_image_alloc makes a single block that starts at planes[0], so freeing that pointer
    // releases the whole picture.
    uint8_t* planes[4] = {};
    int pitches[4] = {};

    // Also works on an empty or half-made Conversion, which make() relies on both at its start and
    // when it fails.
    void clear() {
        sws_freeContext(sws);
        sws = nullptr;
        av_freep(&planes[0]);
        source_width = source_height = width = height = 0;
        source_format = AV_PIX_FMT_NONE;
        format = AV_PIX_FMT_NONE;
    }
    bool fits(const AVFrame* frame, int w, int h, AVPixelFormat f) const {
        // The sws test comes first: after clear() there is no context, so nothing fits and make()
        // has to run.
        return sws && frame->width == source_width && frame->height == source_height &&
               frame->format == source_format && w == width && h == height && f == format;
    }
    bool make(const AVFrame* frame, int w, int h, AVPixelFormat f) {
        clear();
        const auto source = static_cast<AVPixelFormat>(frame->format);
        if (!picture_size_ok(frame->width, frame->height) || source == AV_PIX_FMT_NONE ||
            !sws_isSupportedInput(source)) {
            return false;
        }
        // SWS_POINT picks the nearest source pixel instead of blending neighbours, in line with
        // media_movie_copy_indices.
        sws = sws_getContext(frame->width, frame->height, source, w, h, f, SWS_POINT, nullptr, nullptr, nullptr);
        if (!sws || av_image_alloc(planes, pitches, w, h, f, 64) < 0) {
            clear();
            return false;
        }
        // The key is recorded only once context and buffer both exist, so fits() cannot match a
        // conversion that failed.
        source_width = frame->width;
        source_height = frame->height;
        source_format = frame->format;
        width = w;
        height = h;
        format = f;
        return true;
    }
};

// Target sizes the conversions accept: the largest picture at twice its size.
bool target_size_ok(int width, int height) {
    return width > 0 && height > 0 && width <= 2 * MEDIA_MAX_SIDE && height <= 2 * MEDIA_MAX_SIDE;
}

}  // namespace

struct MediaMovie {
    // Kept because media_movie_rewind opens the file again from the start.
    std::string path;
    Input input;
    int video_index = -1, audio_index = -1;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SoundConverter sound;
    // Owned by the movie. It is an empty frame after opening, so the palette and pixel functions
    // return false until media_movie_next_frame has delivered a picture.
    AVFrame* current = nullptr;
    std::deque<AVFrame*> ahead;  // decoded, not yet shown
    // Receives sound frames only; each picture gets a frame of its own because it may wait in the
    // queue.
    AVFrame* scratch = nullptr;
    AVPacket* packet = nullptr;
    // Set once the video decoder has been told that no more packets will come.
    bool flushed = false;
    // Counts video packets rejected in a row; an accepted one sets it back to 0.
    int bad_packets = 0;
    // Filled as a side effect of decoding pictures, and grows until media_movie_take_audio empties
    // it.
    std::vector<int16_t> audio_out;
    Conversion conversion;
    uint8_t last_palette[768] = {};
    bool have_palette = false;
};

namespace {

// The libav free functions null the pointers they are given, so this copes with a half-opened
// movie and with being called twice. Path, waiting sound, conversion and palette are left to the
// callers.
void close_streams(MediaMovie* movie) {
    // This nulls only the loop's copy of the pointer, so the queue must be cleared right after.
    for (AVFrame* frame : movie->ahead) av_frame_free(&frame);
    movie->ahead.clear();
    av_frame_free(&movie->current);
    av_frame_free(&movie->scratch);
    av_packet_free(&movie->packet);
    avcodec_free_context(&movie->video);
    avcodec_free_context(&movie->audio);
    movie->sound.close();
    movie->input.close();
    movie->flushed = false;
    movie->bad_packets = 0;
}

// On failure whatever was opened stays in the movie, and close_streams releases it.
bool open_streams(MediaMovie* movie, MediaMovieInfo* info) {
    if (!movie->input.open(movie->path.c_str())) return false;
    AVFormatContext* format = movie->input.format;
    movie->video_index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (movie->video_index < 0) return false;
    AVStream* stream = format->streams[movie->video_index];
    // The size is checked twice: here as the container states it, before a decoder is opened, and
    // again below as the decoder reports it.
    if (!picture_size_ok(stream->codecpar->width, stream->codecpar->height)) return false;
    movie->video = open_decoder(stream);
    if (!movie->video || !picture_size_ok(movie->video->width, movie->video->height)) return false;
    AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    // Milliseconds per picture: 25/1 gives 40, and 30000/1001 gives about 33.37. An unknown rate
    // is taken as 25 pictures a second.
    double ms = rate.num > 0 && rate.den > 0 ? 1000.0 * rate.den / rate.num : 40.0;
    // Written as a negated range so that a value that is not a number would also end up at 40.
    if (!(ms >= 1.0 && ms <= 10000.0)) ms = 40.0;
    *info = {movie->video->width, movie->video->height, ms, 0, 0};
    // Passing the video stream as the related one prefers sound from the same programme.
    movie->audio_index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, movie->video_index, nullptr, 0);
    if (movie->audio_index >= 0) {
        movie->audio = open_decoder(format->streams[movie->audio_index]);
        const int sample_rate = movie->audio ? movie->audio->sample_rate : 0;
        // Sound that cannot be used does not fail the movie. It plays silently, with rate and
        // channels left at 0 in info.
        if (sample_rate >= 1000 && sample_rate <= 192000 &&
            movie->sound.open(movie->audio, sample_rate, sound_channels(movie->audio))) {
            info->audio_rate = sample_rate;
            info->audio_channels = movie->sound.channels;
        } else {
            avcodec_free_context(&movie->audio);
            movie->audio_index = -1;
        }
    }
    movie->current = av_frame_alloc();
    movie->scratch = av_frame_alloc();
    movie->packet = av_packet_alloc();
    return movie->current && movie->scratch && movie->packet;
}

// One more decoded picture onto the queue ahead; false at the end.
bool decode_ahead(MediaMovie* movie) {
    for (;;) {
        AVFrame* frame = av_frame_alloc();
        if (!frame) return false;
        if (avcodec_receive_frame(movie->video, frame) == 0) {
            // A picture of another size than the first is scaled when it is
            // converted; one beyond the bounds is dropped.
            if (!picture_size_ok(frame->width, frame->height) || !frame->data[0]) {
                av_frame_free(&frame);
                continue;
            }
            movie->ahead.push_back(frame);
            return true;
        }
        av_frame_free(&frame);
        // The decoder has been drained and gives nothing more, so this is the real end.
        if (movie->flushed) return false;
        if (!movie->input.read(movie->packet)) {
            // Decoders may hold back pictures for reordering. After this the loop goes round again
            // and collects them one per call.
            avcodec_send_packet(movie->video, nullptr);  // drain the decoder
            movie->flushed = true;
            continue;
        }
        const int index = movie->packet->stream_index;
        if (index == movie->video_index) {
            const int sent = avcodec_send_packet(movie->video, movie->packet);
            // AVERROR(EAGAIN) means the decoder is full, not that the packet is damaged, so it is
            // not held against the file.
            movie->bad_packets = sent < 0 && sent != AVERROR(EAGAIN) ? movie->bad_packets + 1 : 0;
        } else if (index == movie->audio_index) {
            // The result is ignored: damaged sound does not count towards giving up on the movie.
            decode_packet(movie->audio, movie->packet, movie->scratch,
                          [movie](const AVFrame* f) { movie->sound.convert(f, &movie->audio_out); });
        }
        av_packet_unref(movie->packet);
        // With a limit of 64, the 65th rejection in a row ends decoding. media_movie_next_frame
        // reads the same counter to tell an error from a normal end.
        if (movie->bad_packets > MAX_BAD_PACKETS) return false;
    }
}

}  // namespace

MediaMovie* media_movie_open(const char* path, MediaMovieInfo* info) {
    if (!path || !info) return nullptr;
    // This setting is process-wide and silences libav for every other user of it too.
    av_log_set_level(AV_LOG_QUIET);
    MediaMovie* movie = new MediaMovie;
    movie->path = path;
    if (!open_streams(movie, info)) {
        // media_movie_close accepts a partly opened movie, so one call undoes any stage of the
        // failure.
        media_movie_close(movie);
        return nullptr;
    }
    return movie;
}

void media_movie_close(MediaMovie* movie) {
    if (!movie) return;
    close_streams(movie);
    movie->conversion.clear();
    delete movie;
}

// Returns 1 for a new current picture, 0 at the end and -1 for a broken file or a null movie. At
// the end the last picture stays current.
int media_movie_next_frame(MediaMovie* movie) {
    if (!movie) return -1;
    if (movie->ahead.empty() && !decode_ahead(movie)) return movie->bad_packets > MAX_BAD_PACKETS ? -1 : 0;
    av_frame_free(&movie->current);
    // Ownership moves from the queue to current. The former picture is already freed, so nothing
    // may hold pointers into it across this call.
    movie->current = movie->ahead.front();
    movie->ahead.pop_front();
    return 1;
}

bool media_movie_at_last_frame(MediaMovie* movie) {
    // The only way to know is to decode further. A picture found this way stays queued for
    // media_movie_next_frame, and sound passed on the way lands in audio_out.
    return movie && movie->ahead.empty() && !decode_ahead(movie);
}

bool media_movie_rewind(MediaMovie* movie) {
    if (!movie) return false;
    // Reopening works for every container, seekable or not.
    close_streams(movie);
    // Sound decoded before the rewind but not yet taken is dropped, or it would play ahead of the
    // new start.
    movie->audio_out.clear();
    // Makes the next media_movie_palette call report a change, even if the colours are the same.
    movie->have_palette = false;
    MediaMovieInfo info;
    return open_streams(movie, &info);
}

bool media_movie_palette(MediaMovie* movie, uint8_t rgb[768], bool* changed) {
    if (!movie || !movie->current || movie->current->format != AV_PIX_FMT_PAL8 || !movie->current->data[1]) {
        return false;
    }
    const uint8_t* entries = movie->current->data[1];  // 256 native-endian 0xAARRGGBB words
    for (int i = 0; i < 256; ++i) {
        uint32_t word;
        // Copied out instead of cast, so the entry needs no particular alignment. 0xFF102030 gives
        // the bytes 0x10, 0x20, 0x30, and the alpha is dropped.
        std::memcpy(&word, entries + 4 * i, 4);
        rgb[3 * i] = static_cast<uint8_t>(word >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(word >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(word);
    }
    // Must come before the copy below, which overwrites the old palette. The change is measured
    // against the previous call, not the previous picture.
    if (changed) *changed = !movie->have_palette || std::memcmp(rgb, movie->last_palette, 768) != 0;
    std::memcpy(movie->last_palette, rgb, 768);
    movie->have_palette = true;
    return true;
}

bool media_movie_convert16(MediaMovie* movie, uint8_t* pixels, int pitch, int width, int height, int green_bits) {
    if (!movie || !movie->current || !movie->current->data[0] || !pixels || !target_size_ok(width, height) ||
        pitch < 2 * width) {
        return false;
    }
    const AVFrame* frame = movie->current;
    // Any value other than 6 selects the layout with 5 bits of green.
    const AVPixelFormat target = green_bits == 6 ? AV_PIX_FMT_RGB565LE : AV_PIX_FMT_RGB555LE;
    Conversion& c = movie->conversion;
    // The context and buffer are reused while nothing differs and rebuilt otherwise, so a steady
    // stream pays for the setup once.
    if (!c.fits(frame, width, height, target) && !c.make(frame, width, height, target)) return false;
    // sws_scale returns the number of rows written; fewer than height means an incomplete picture.
    if (sws_scale(c.sws, frame->data, frame->linesize, 0, frame->height, c.planes, c.pitches) != height) return false;
    // Copied row by row because the two pitches may differ. Bytes past 2 * width in the caller's
    // rows stay untouched.
    for (int y = 0; y < height; ++y) {
        std::memcpy(pixels + static_cast<ptrdiff_t>(y) * pitch, c.planes[0] + static_cast<ptrdiff_t>(y) * c.pitches[0],
                    static_cast<size_t>(width) * 2);
    }
    return true;
}

bool media_movie_copy_indices(MediaMovie* movie, uint8_t* pixels, int pitch, int width, int height) {
    if (!movie || !movie->current || movie->current->format != AV_PIX_FMT_PAL8 || !movie->current->data[0] ||
        !pixels || !target_size_ok(width, height) || pitch < width) {
        return false;
    }
    const AVFrame* frame = movie->current;
    // Each row must hold at least the picture's width in bytes, since the loop below reads that
    // far. A negative line size is refused here as well.
    if (!picture_size_ok(frame->width, frame->height) || frame->linesize[0] < frame->width) return false;
    // Nearest source pixel of each target pixel: at twice the size each
    // source pixel covers 2 x 2.
    for (int y = 0; y < height; ++y) {
        // Multiplied in 64 bits before dividing. With 240 source rows and 480 target rows, y = 3
        // reads row 1 and y = 479 reads row 239, so the result stays below the source height.
        const int64_t row = int64_t{y} * frame->height / height;
        const uint8_t* in = frame->data[0] + row * frame->linesize[0];
        uint8_t* out = pixels + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < width; ++x) out[x] = in[int64_t{x} * frame->width / width];
    }
    return true;
}

void media_movie_take_audio(MediaMovie* movie, std::vector<int16_t>* out) {
    if (!movie || !out) return;
    // Appends, so several calls can gather into one buffer. The samples are interleaved at the
    // rate and channel count given in MediaMovieInfo.
    out->insert(out->end(), movie->audio_out.begin(), movie->audio_out.end());
    movie->audio_out.clear();
}

struct MediaAudio {
    Input input;
    int index = -1;
    AVCodecContext* decoder = nullptr;
    SoundConverter sound;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<int16_t> pending;
    // Counts single samples, not frames. Only the part of pending from here on is still unread.
    size_t taken = 0;  // of pending
    bool flushed = false;
    // A running total for the whole file, unlike the movie's counter, which starts over after a
    // good packet.
    int bad_packets = 0;
};

MediaAudio* media_audio_open(const char* path, int rate, int channels, double* seconds) {
    if (!path || rate < 1000 || rate > 192000 || (channels != 1 && channels != 2)) return nullptr;
    av_log_set_level(AV_LOG_QUIET);
    MediaAudio* audio = new MediaAudio;
    // Each later step runs only while ok holds. The first failure leaves frame and packet null,
    // and the check on those two handles every case.
    bool ok = audio->input.open(path);
    if (ok) audio->index = av_find_best_stream(audio->input.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    ok = ok && audio->index >= 0;
    if (ok) audio->decoder = open_decoder(audio->input.format->streams[audio->index]);
    ok = ok && audio->decoder && audio->decoder->sample_rate > 0 && audio->sound.open(audio->decoder, rate, channels);
    audio->frame = ok ? av_frame_alloc() : nullptr;
    audio->packet = ok ? av_packet_alloc() : nullptr;
    if (!audio->frame || !audio->packet) {
        media_audio_close(audio);
        return nullptr;
    }
    if (seconds) {
        const AVStream* stream = audio->input.format->streams[audio->index];
        // The container's duration is in microseconds, so 1500000 gives 1.5. Failing that the
        // stream's own time base is used: 441000 ticks of 1/44100 make 10 seconds. 0 means
        // unknown.
        const int64_t duration = audio->input.format->duration;
        *seconds = duration > 0 ? static_cast<double>(duration) / AV_TIME_BASE
                   : stream->duration > 0 ? static_cast<double>(stream->duration) * av_q2d(stream->time_base)
                                          : 0.0;
    }
    return audio;
}

// Returns the frames written: fewer than asked for only at the end, then 0 on further calls. -1
// means bad arguments or too many rejected packets.
long media_audio_read(MediaAudio* audio, int16_t* out, long frames) {
    if (!audio || !out || frames <= 0) return -1;
    const int channels = audio->sound.channels;
    // Compares in samples: 1000 stereo frames need 2000 unread values.
    while (audio->pending.size() - audio->taken < static_cast<size_t>(frames) * channels) {
        if (audio->taken > 0) {
            // Used samples are removed only when more must be decoded, so a read served from what
            // is waiting moves no memory.
            audio->pending.erase(audio->pending.begin(), audio->pending.begin() + static_cast<long>(audio->taken));
            audio->taken = 0;
        }
        if (audio->flushed) break;
        if (!audio->input.read(audio->packet)) {
            // Draining may add sound, so the loop condition is tested once more before the flushed
            // flag ends the loop.
            decode_packet(audio->decoder, nullptr, audio->frame,
                          [audio](const AVFrame* f) { audio->sound.convert(f, &audio->pending); });
            audio->flushed = true;
            continue;
        }
        if (audio->packet->stream_index == audio->index &&
            !decode_packet(audio->decoder, audio->packet, audio->frame,
                           [audio](const AVFrame* f) { audio->sound.convert(f, &audio->pending); })) {
            ++audio->bad_packets;
        }
        av_packet_unref(audio->packet);
        if (audio->bad_packets > MAX_BAD_PACKETS) return -1;
    }
    const size_t available = (audio->pending.size() - audio->taken) / channels;
    const size_t count = available < static_cast<size_t>(frames) ? available : static_cast<size_t>(frames);
    std::memcpy(out, audio->pending.data() + audio->taken, count * channels * sizeof(int16_t));
    audio->taken += count * channels;
    return static_cast<long>(count);
}

// Every member may still be null here, because media_audio_open calls this for its own failures.
void media_audio_close(MediaAudio* audio) {
    if (!audio) return;
    av_frame_free(&audio->frame);
    av_packet_free(&audio->packet);
    avcodec_free_context(&audio->decoder);
    audio->sound.close();
    audio->input.close();
    delete audio;
}
