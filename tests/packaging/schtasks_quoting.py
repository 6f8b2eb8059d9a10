#!/usr/bin/env python3
"""The schtasks line in the operations guide quotes the way Windows programs read it: schtasks receives the task's
command as one argument, and the task's command line gives qvx-cli exactly the intended arguments.
Both steps follow the Microsoft C runtime's rules for splitting a command line."""
import re
import sys


def split_windows(line):
    """Arguments of a command line by the C runtime's rules: blanks separate outside quotes; 2n
    backslashes before a quote give n and the quote toggles quoting; 2n+1 give n and a literal quote;
    other backslashes stay; "" inside quotes gives a literal quote."""
    args, current, in_arg, quoted, i = [], [], False, False, 0
    while i < len(line):
        c = line[i]
        if c == '\\':
            n = 0
            while i < len(line) and line[i] == '\\':
                n += 1
                i += 1
            if i < len(line) and line[i] == '"':
                current.append('\\' * (n // 2))
                if n % 2:
                    current.append('"')
                    i += 1
            else:
                current.append('\\' * n)
            in_arg = True
            continue
        if c == '"':
            if quoted and i + 1 < len(line) and line[i + 1] == '"':
                current.append('"')
                i += 2
                continue
            quoted = not quoted
            in_arg = True
        elif c in ' \t' and not quoted:
            if in_arg:
                args.append(''.join(current))
                current, in_arg = [], False
        else:
            current.append(c)
            in_arg = True
        i += 1
    if in_arg:
        args.append(''.join(current))
    return args


def main(readme):
    text = open(readme, encoding='utf-8').read()
    lines = [l for l in text.splitlines() if l.startswith('schtasks /Create')]
    if len(lines) != 1:
        print('expected one schtasks line in the operations guide, found', len(lines))
        return 1
    schtasks = split_windows(lines[0])
    task_command = schtasks[schtasks.index('/TR') + 1]
    got = split_windows(task_command)
    wanted = ['C:\\Program Files\\Quorvex\\qvx-cli.exe', '--quiet', '--export', 'D:\\Quorvex logs', 'D:\\Backup']
    if got != wanted:
        print('the task would run', got, 'instead of', wanted)
        return 1
    # The splitter itself, on the documented examples.
    for line, expected in [('"a b" c', ['a b', 'c']), (r'a\\\"b', [r'a\"b']), (r'"a\\" b', ['a\\', 'b']),
                           (r'a\\b "c d"', [r'a\\b', 'c d'])]:
        if split_windows(line) != expected:
            print('splitter:', line, split_windows(line), expected)
            return 1
    print('schtasks quoting: the task runs', got)
    return 0


sys.exit(main(sys.argv[1]))
