#include "audio/oggpages.h"

#include <QFile>

#include <ogg/ogg.h>

#include <cstring>
#include <map>
#include <set>

namespace {

class PageOrder
{
public:
    bool accept(ogg_page &page)
    {
        if (ogg_page_version(&page) != 0)
            return false;
        const int serial = ogg_page_serialno(&page);
        const bool opensStream = ogg_page_bos(&page);
        if (opensStream && !openStream(serial, page))
            return false;
        headers = opensStream;
        const auto stream = streams.find(serial);
        if (stream == streams.end() || stream->second.ended)
            return false;
        return stream->second.follows(page);
    }

    bool sawPages() const { return !serials.empty(); }

private:
    struct Stream
    {
        bool vorbis = false;
        long nextPage = 0;
        ogg_int64_t granule = 0;
        qint64 packetsSinceGranule = 0;
        bool ended = false;

        bool follows(ogg_page &page)
        {
            const ogg_int64_t pageGranule = ogg_page_granulepos(&page);
            packetsSinceGranule += packetsEnding(page);
            if (ogg_page_pageno(&page) != nextPage || (pageGranule != -1 && !plausible(pageGranule)))
                return false;
            ++nextPage;
            if (pageGranule != -1) {
                granule = pageGranule;
                packetsSinceGranule = 0;
            }
            ended = ogg_page_eos(&page);
            return true;
        }

        // Never falling; and, once the audio has begun (its first granule
        // may start anywhere), never beyond what the packets since can hold.
        bool plausible(ogg_int64_t pageGranule) const
        {
            constexpr qint64 mostFramesPerPacket = 4096;
            return pageGranule >= granule
                   && (!vorbis || granule == 0 || pageGranule - granule <= packetsSinceGranule * mostFramesPerPacket);
        }

        static int packetsEnding(const ogg_page &page)
        {
            int packets = 0;
            for (int i = 0; i < page.header[26]; ++i)
                packets += page.header[27 + i] < 255;
            return packets;
        }
    };

    // The first page of a link's first stream closes the link before it,
    // which must have ended; a serial number is never used twice.
    bool openStream(int serial, const ogg_page &page)
    {
        if (!headers) {
            for (const auto &[unused, stream] : streams)
                if (!stream.ended)
                    return false;
            streams.clear();
        }
        if (!serials.insert(serial).second)
            return false;
        Stream stream;
        stream.vorbis = page.body_len >= 7 && std::memcmp(page.body, "\x01vorbis", 7) == 0;
        streams.emplace(serial, stream);
        return true;
    }

    std::map<int, Stream> streams; // those of the current link
    std::set<int> serials;         // all so far
    bool headers = false;          // the last page opened a stream
};

} // namespace

qint64 oggIntactLength(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    constexpr long chunkBytes = 1 << 16;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    PageOrder order;
    qint64 intactBytes = 0;
    bool broken = false;
    bool pageAfterBreak = false;
    while (!pageAfterBreak) {
        ogg_page page;
        // Negative: bytes skipped that are no page (or one whose checksum
        // fails).
        const long found = ogg_sync_pageseek(&sync, &page);
        if (found > 0 && broken)
            pageAfterBreak = true;
        else if (found > 0 && order.accept(page))
            intactBytes += found;
        else if (found != 0)
            broken = true;
        else {
            char *buffer = ogg_sync_buffer(&sync, chunkBytes);
            const qint64 got = buffer ? file.read(buffer, chunkBytes) : -1;
            if (got <= 0) {
                pageAfterBreak = got < 0;
                break;
            }
            ogg_sync_wrote(&sync, long(got));
        }
    }
    ogg_sync_clear(&sync);
    return pageAfterBreak || !order.sawPages() ? -1 : intactBytes;
}
