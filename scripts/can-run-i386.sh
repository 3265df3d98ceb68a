#!/usr/bin/env bash
# Answers whether this machine runs 32-bit x86 programs: exit 0 when it does,
# else 1 with the reason on stderr. It runs a hand-made static i386 program of
# 93 bytes (exit(0) through int 0x80), which needs no i386 package: a kernel
# without 32-bit support refuses it with "Exec format error". 32-bit Wine
# installed on such a machine breaks every `wine` call, so the installer asks
# this first.
set -uo pipefail
probe=$(mktemp "${TMPDIR:-/tmp}/i386-probe.XXXXXX")
trap 'rm -f "$probe"' EXIT
# ELF header, one loadable segment at 0x08048000, then the code at 0x08048054:
# mov eax, 1; xor ebx, ebx; int 0x80.
printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' >"$probe"
printf '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00' >>"$probe"
printf '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00' >>"$probe"
printf '\x00\x00\x00\x00' >>"$probe"
printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08' >>"$probe"
printf '\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00' >>"$probe"
printf '\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >>"$probe"
chmod +x "$probe"
if error=$("$probe" 2>&1); then
  exit 0
fi
echo "${error:-the i386 probe failed}" | sed 's/^.*: //' >&2
exit 1
