/*
 * Assembles a monitor's EDID block byte by byte from plain fields whose defaults already describe
 * a complete display. A test changes the fields it cares about and calls Build, which packs them
 * at their fixed offsets, fills the four descriptor slots, sets the checksum last and appends the
 * extensions. The static helpers make the 18-byte descriptors and a CTA extension, and can also be
 * used alone to craft blocks by hand.
 */
#pragma once
// Builds EDID blobs from fields, with correct checksums, for the tests.

#include <QByteArray>
#include <QList>
#include <QString>

struct EdidDetailedTiming {
  int clock10kHz = 14850;  // 1920 x 1080 at 60 Hz
  int hActive = 1920, hBlank = 280, vActive = 1080, vBlank = 45;
  int widthMm = 527, heightMm = 296;
  bool interlaced = false;
};

struct EdidBuilder {
  QString vendor = "DEL";
  int product = 0xA0C4;
  quint32 serial = 0x12345678;
  int week = 12, year = 2019;
  int revision = 4;
  bool digital = true;
  int widthCm = 53, heightCm = 30;
  // Stored as gamma times 100 minus 100, so 2.20 becomes 120.
  int gammaByte = 120;  // 2.20
  // Red, green, blue, white, as the ten-bit numerators over 1024.
  int chroma[8] = {655, 338, 307, 614, 154, 61, 320, 337};
  quint8 established[3] = {0x21, 0x08, 0x00};  // 640x480@60, 800x600@60, 1024x768@60
  QList<QPair<int, int>> standard;             // (byte 1, byte 2) pairs
  QList<EdidDetailedTiming> detailed = {EdidDetailedTiming{}};
  QString name = "DELL U2419H";
  QString serialText = "ABC123";
  QList<QByteArray> extensions;  // 128-byte blocks; checksums are fixed by Build
  int announcedExtensions = -1;  // -1: as many as given

  // Makes all 128 bytes add up to 0 modulo 256, so it must run after the last change to the block.
  // If the first 127 bytes already sum to 0, 256 - 0 wraps to 0 in the cast.
  static void FixChecksum(QByteArray& block) {
    quint8 sum = 0;
    for (int i = 0; i < 127; ++i) sum = quint8(sum + quint8(block[i]));
    block[127] = char(quint8(256 - sum));
  }

  static QByteArray Detailed(const EdidDetailedTiming& t) {
    QByteArray d(18, '\0');
    d[0] = char(t.clock10kHz & 0xFF);
    d[1] = char(t.clock10kHz >> 8);
    d[2] = char(t.hActive & 0xFF);
    d[3] = char(t.hBlank & 0xFF);
    // The low bytes stand alone and the high bits share this byte: 1920 is 0x780 and 280 is 0x118,
    // which gives 0x71. Each value must therefore stay below 4096.
    d[4] = char(((t.hActive >> 8) << 4) | (t.hBlank >> 8));
    d[5] = char(t.vActive & 0xFF);
    d[6] = char(t.vBlank & 0xFF);
    d[7] = char(((t.vActive >> 8) << 4) | (t.vBlank >> 8));
    d[8] = 88;
    d[9] = 44;
    d[10] = char(0x45);
    d[12] = char(t.widthMm & 0xFF);
    d[13] = char(t.heightMm & 0xFF);
    d[14] = char(((t.widthMm >> 8) << 4) | (t.heightMm >> 8));
    d[17] = char(t.interlaced ? 0x9A : 0x1A);
    return d;
  }

  static QByteArray TextDescriptor(quint8 tag, const QByteArray& text) {
    QByteArray d(18, '\0');
    d[3] = char(tag);
    QByteArray body = text.left(13);
    // Text shorter than 13 bytes ends in a newline and is padded with spaces: "ABC123" gets a
    // newline and six spaces. Text of 13 bytes or more is cut to 13 and has no newline.
    if (body.size() < 13) body += '\n';
    while (body.size() < 13) body += ' ';
    d.replace(5, 13, body);
    return d;
  }

  // A CTA extension with the given data blocks and detailed timings.
  static QByteArray CtaExtension(const QByteArray& dataBlocks,
                                 const QList<EdidDetailedTiming>& dtds) {
    QByteArray b(128, '\0');
    b[0] = 0x02;
    b[1] = 0x03;
    // Offset of the first detailed timing, straight after the data blocks. The blocks and 18 bytes
    // per timing must end before byte 127, which holds the checksum; without data blocks, six
    // timings fit.
    b[2] = char(4 + dataBlocks.size());
    b.replace(4, dataBlocks.size(), dataBlocks);
    int pos = 4 + int(dataBlocks.size());
    for (const auto& t : dtds) {
      b.replace(pos, 18, Detailed(t));
      pos += 18;
    }
    // Done here because Build appends extensions as they are given.
    FixChecksum(b);
    return b;
  }

  QByteArray Build() const {
    QByteArray b(128, '\0');
    // The explicit length is needed because the literal starts with a zero byte, where a plain C
    // string would end.
    b.replace(0, 8, QByteArray("\x00\xFF\xFF\xFF\xFF\xFF\xFF\x00", 8));
    // Five bits per letter with A as 1, so the vendor needs three capital letters: "DEL" is 4, 5,
    // 12, packed as 0x10AC and stored high byte first, unlike the product and serial.
    const int packed = ((vendor[0].unicode() - 'A' + 1) << 10) |
                       ((vendor[1].unicode() - 'A' + 1) << 5) | (vendor[2].unicode() - 'A' + 1);
    b[8] = char(packed >> 8);
    b[9] = char(packed & 0xFF);
    b[10] = char(product & 0xFF);
    b[11] = char(product >> 8);
    for (int i = 0; i < 4; ++i) b[12 + i] = char((serial >> (8 * i)) & 0xFF);
    b[16] = char(week);
    b[17] = char(year - 1990);
    b[18] = 1;
    b[19] = char(revision);
    b[20] = char(digital ? 0xA5 : 0x08);
    b[21] = char(widthCm);
    b[22] = char(heightCm);
    b[23] = char(gammaByte);
    b[24] = 0x0A;
    // Holds the two lowest bits of the first four coordinates; the loop below stores the upper
    // eight. For 655 that is 3 here and 163 there.
    b[25] = char(((chroma[0] & 3) << 6) | ((chroma[1] & 3) << 4) | ((chroma[2] & 3) << 2) |
                 (chroma[3] & 3));
    b[26] = char(((chroma[4] & 3) << 6) | ((chroma[5] & 3) << 4) | ((chroma[6] & 3) << 2) |
                 (chroma[7] & 3));
    for (int i = 0; i < 8; ++i) b[27 + i] = char(chroma[i] >> 2);
    for (int i = 0; i < 3; ++i) b[35 + i] = char(established[i]);
    for (int i = 0; i < 8; ++i) {
      // Unused slots are filled with the byte pair 1, 1.
      const bool used = i < standard.size();
      b[38 + 2 * i] = char(used ? standard[i].first : 1);
      b[39 + 2 * i] = char(used ? standard[i].second : 1);
    }
    QList<QByteArray> descriptors;
    for (const auto& t : detailed) descriptors << Detailed(t);
    if (!name.isEmpty()) descriptors << TextDescriptor(0xFC, name.toLatin1());
    if (!serialText.isEmpty()) descriptors << TextDescriptor(0xFF, serialText.toLatin1());
    while (descriptors.size() < 4) descriptors << TextDescriptor(0x10, QByteArray());
    // Only the first four descriptors fit, timings first, so three timings plus a name leave no
    // room for the serial text.
    for (int i = 0; i < 4; ++i) b.replace(54 + 18 * i, 18, descriptors[i]);
    b[126] = char(announcedExtensions >= 0 ? announcedExtensions : int(extensions.size()));
    FixChecksum(b);
    QByteArray all = b;
    for (const auto& e : extensions) all += e;
    return all;
  }
};
