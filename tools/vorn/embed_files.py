#!/usr/bin/env python3
"""Writes a C++ source holding every file under the given folders, so that the
program carries them itself (no build-tree path compiled in).

embed_files.py --out FILE.cpp --function NAME ROOT[=PREFIX]...
Each file is named by its path relative to its ROOT, with forward slashes,
under PREFIX when one is given."""
import argparse
import os


def literal(data: bytes) -> str:
    # Octal escapes of three digits cannot run into a following digit.
    out = []
    for byte in data:
        ch = chr(byte)
        if ch == '\\' or ch == '"':
            out.append('\\' + ch)
        elif 32 <= byte < 127 and ch != '?':
            out.append(ch)
        elif ch == '\n':
            out.append('\\n"\n"')
        else:
            out.append('\\%03o' % byte)
    return '"' + ''.join(out) + '"'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--out', required=True)
    parser.add_argument('--function', required=True)
    parser.add_argument('roots', nargs='+')
    args = parser.parse_args()
    files = {}
    for spec in args.roots:
        root, _, prefix = spec.partition('=')
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root).replace(os.sep, '/')
                files[prefix + '/' + relative if prefix else relative] = path
    lines = ['// Written by embed_files.py; do not edit.',
             '#include "EmbeddedFiles.h"', '', 'namespace Vorn::Tools {', '',
             'const std::vector<EmbeddedFile>& %s() {' % args.function,
             '    static const std::vector<EmbeddedFile> files = {']
    for name in sorted(files):
        with open(files[name], 'rb') as f:
            data = f.read()
        lines.append('        {"%s", std::string_view(%s, %d)},' % (name, literal(data), len(data)))
    lines += ['    };', '    return files;', '}', '', '}  // namespace Vorn::Tools', '']
    text = '\n'.join(lines)
    old = None
    if os.path.exists(args.out):
        with open(args.out) as f:
            old = f.read()
    if old != text:
        with open(args.out, 'w') as f:
            f.write(text)


if __name__ == '__main__':
    main()
