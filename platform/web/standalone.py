#!/usr/bin/env python3
"""Builds hofedit-standalone.html: the page with its style and scripts inline,
the module (built with the wasm inside it) in place of hofedit.js, and the
font, its licence and the sample as data, so that the one file runs when
opened from disk with no server and no network."""
import argparse
import base64
import json
import re
import sys


def inline_script(text):
    # A script's text ends at the first "</script"; the module's strings may hold one.
    return '<script>\n' + re.sub(r'</(script)', r'<\\/\1', text, flags=re.IGNORECASE) + '\n</script>'


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for option in ('page', 'module', 'font', 'font-licence', 'sample', 'output'):
        parser.add_argument('--' + option, required=True)
    args = parser.parse_args()

    def read(path, mode='r'):
        with open(path, mode, **({} if 'b' in mode else {'encoding': 'utf-8'})) as f:
            return f.read()

    html = read(f'{args.page}/index.html')
    embedded = {
        'font': 'data:font/ttf;base64,' + base64.b64encode(read(args.font, 'rb')).decode('ascii'),
        'sample': base64.b64encode(read(args.sample, 'rb')).decode('ascii'),
    }
    licence = 'data:text/plain;charset=utf-8;base64,' + base64.b64encode(read(args.font_licence, 'rb')).decode('ascii')

    def script(match):
        name = match.group(1)
        text = read(args.module) if name == 'hofedit.js' else read(f'{args.page}/{name}')
        return inline_script(text)

    # The manifest and the service worker belong to the served page.
    html, manifests = re.subn(r'<link rel="manifest"[^>]*>\n?', '', html)
    html, styles = re.subn(r'<link rel="stylesheet" href="style.css">',
                           lambda _: '<style>\n' + read(f'{args.page}/style.css') + '</style>', html)
    html, licences = re.subn(r'href="fonts/copyright"', f'href="{licence}"', html)
    first = html.index('<script src=')
    html = html[:first] + inline_script('window.hofeditEmbedded = ' + json.dumps(embedded) + ';') + '\n' + html[first:]
    html, scripts = re.subn(r'<script src="([^"]+)"></script>', script, html)
    if not (manifests == styles == licences == 1 and scripts >= 2):
        sys.exit(f'standalone.py: {args.page}/index.html is not laid out as expected '
                 f'({manifests} manifest, {styles} style, {licences} licence link, {scripts} scripts)')
    with open(args.output, 'w', encoding='utf-8') as f:
        f.write(html)


if __name__ == '__main__':
    main()
