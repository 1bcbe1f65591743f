#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_wav: one short WAV file per format the reader
takes. Run from this folder: python3 make_seeds.py"""
import math
import struct


def wav(name, code, bits, channels, rate, frames, extensible=False):
    samples = [0.5 * math.sin(2 * math.pi * 440 * i / rate) for i in range(frames * channels)]
    if code == 3:
        data = struct.pack("<%d%s" % (len(samples), "f" if bits == 32 else "d"), *samples)
    elif bits == 8:
        data = bytes(int(round(v * 127)) + 128 for v in samples)
    else:
        full = (1 << (bits - 1)) - 1
        data = b"".join(int(round(v * full)).to_bytes(bits // 8, "little", signed=True) for v in samples)
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 0xFFFE if extensible else code, channels, rate, rate * block, block, bits)
    if extensible:
        fmt += struct.pack("<HHI", 22, bits, 3 if channels == 2 else 4)
        fmt += struct.pack("<H", code) + bytes.fromhex("000000001000800000aa00389b71")
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"LIST" + struct.pack("<I", 3) + b"abc\0"
    body += b"data" + struct.pack("<I", len(data)) + data
    with open(name, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


wav("mono8.wav", 1, 8, 1, 8000, 16)
wav("stereo16.wav", 1, 16, 2, 44100, 16)
wav("mono24.wav", 1, 24, 1, 48000, 16)
wav("float32.wav", 3, 32, 1, 22050, 16)
wav("float64-stereo.wav", 3, 64, 2, 11025, 8)
wav("extensible16.wav", 1, 16, 2, 48000, 16, extensible=True)
