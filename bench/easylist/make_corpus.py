#!/usr/bin/env python3
"""Writes the request corpus the easylist benchmark decides: for each network rule of the lists a
request made to meet it (its kind, its page, its party) and one of another kind on another page,
then the ordinary traffic of ordinary pages. One record a line: url, kind, page (tab-separated).
The same lists always give the same corpus."""
import random
import re
import sys

KINDS = ["script", "image", "stylesheet", "xmlhttprequest", "subdocument", "font", "media",
         "websocket", "ping", "other"]
ALIASES = {"xhr": "xmlhttprequest", "css": "stylesheet", "frame": "subdocument",
           "beacon": "ping"}
ORDINARY_SITES = ["www.wikipedia.org", "news.bbc.co.uk", "www.theguardian.com", "github.com",
                  "www.debian.org", "stackoverflow.com", "www.nytimes.com", "www.lemonde.fr",
                  "www.spiegel.de", "docs.python.org", "www.reddit.com", "www.amazon.co.uk",
                  "www.imdb.com", "weather.example.com", "shop.example.co.uk", "blog.example.net",
                  "www.kernel.org", "maps.example.org", "forum.example.de", "www.yahoo.co.jp"]
ORDINARY_PATHS = [("/", "subdocument"), ("/static/js/app.{n}.js", "script"),
                  ("/assets/css/site.{n}.css", "stylesheet"), ("/images/photo-{n}.jpg", "image"),
                  ("/api/v1/items?page={n}", "xmlhttprequest"), ("/fonts/sans-{n}.woff2", "font"),
                  ("/media/clip-{n}.mp4", "media"), ("/favicon.ico", "image"),
                  ("/img/logo.svg", "image"), ("/js/vendor/jquery-3.{n}.min.js", "script"),
                  ("/search?q=weather+{n}", "xmlhttprequest"), ("/article/{n}/comments", "other")]
CDNS = ["cdn.jsdelivr.net", "fonts.gstatic.com", "ajax.googleapis.com", "cdnjs.cloudflare.com",
        "i.imgur.com", "upload.wikimedia.org", "static.example-cdn.com"]


def url_from_pattern(pattern, rng):
    hostname_anchor = pattern.startswith("||")
    left = not hostname_anchor and pattern.startswith("|")
    p = pattern[2:] if hostname_anchor else pattern[1:] if left else pattern
    if p.endswith("|"):
        p = p[:-1]
    p = p.replace("*", rng.choice(["x", "7", "abc/", ""]))
    out = []
    for i, c in enumerate(p):
        if c == "^":
            out.append("/" if i == len(p) - 1 else rng.choice(["/", "?", "&", ":"]))
        else:
            out.append(c)
    p = "".join(out)
    if hostname_anchor:
        if rng.random() < 0.3 and not p.startswith("."):
            p = "sub." + p
        url = "https://" + p
    elif left:
        url = p if "://" in p[:12] else "https://" + p
    else:
        host = rng.choice(CDNS + ["www.example.com", "media.site-" + str(rng.randint(1, 99)) + ".com"])
        if p.startswith("/"):
            sep = ""
        elif p.startswith(("?", "&", "=", "#")):
            sep = "/p" if p[0] != "&" else "/p?x=1"
        else:
            sep = rng.choice(["/", "/path/", "/a-", "/p?x="])
        url = "https://" + host + sep + p
    # A host as a browser would send it: a host the pattern leaves open ends in a real suffix,
    # and a separator right after the host is the path's slash.
    scheme, _, rest = url.partition("://")
    cut = min([i for i in (rest.find(c) for c in "/?&:=") if i >= 0] + [len(rest)])
    host, tail = rest[:cut], rest[cut:]
    if host.endswith("."):
        host += "com"
    if tail and tail[0] in "&=":
        tail = "/" + tail[1:]
    if not tail.startswith("/") and not tail.startswith("?") and not tail.startswith(":"):
        tail = "/" + tail
    return scheme + "://" + host + tail


def host_of(url):
    rest = url.split("://", 1)[-1]
    return re.split(r"[/?#:]", rest, 1)[0]


def records_for(line, rng):
    exception = line.startswith("@@")
    body = line[2:] if exception else line
    pattern, options = body, ""
    if "$" in body:
        at = body.rindex("$")
        if not (body.startswith("/") and body.rfind("/") > at):
            pattern, options = body[:at], body[at + 1:]
    if len(pattern) > 1 and pattern.startswith("/") and pattern.endswith("/"):
        return []
    kinds, third, first, pages = [], False, False, []
    for option in options.split(",") if options else []:
        neg = option.startswith("~")
        name = option[1:] if neg else option
        name = ALIASES.get(name, name)
        if name in KINDS and not neg:
            kinds.append(name)
        elif name in ("third-party", "3p"):
            first, third = (True, False) if neg else (False, True)
        elif name in ("first-party", "1p"):
            first, third = (False, True) if neg else (True, False)
        elif name.startswith("domain="):
            pages = [d for d in name[7:].split("|") if d and not d.startswith("~")]
        elif name in ("popup", "document", "csp") or "=" in name and not name.startswith("domain"):
            return []
    url = url_from_pattern(pattern, rng)
    host = host_of(url)
    kind = rng.choice(kinds) if kinds else rng.choice(KINDS[:5])
    if pages:
        page_host = rng.choice(pages).replace(".*", ".com")
        page_host = page_host if rng.random() < 0.5 else "www." + page_host
    elif first:
        page_host = host
    else:
        page_host = rng.choice(ORDINARY_SITES)
    if first and not pages:
        page_host = host
    page = "https://" + page_host + "/" + rng.choice(["", "index.html", "news/today", "watch?v=1"])
    other_kind = rng.choice([k for k in KINDS if k != kind])
    other_page = "https://" + rng.choice(ORDINARY_SITES) + "/"
    return [(url, kind, page), (url, other_kind, other_page),
            (near_miss(url, rng), kind, page)]


def near_miss(url, rng):
    """The request with one letter of its host or path changed: what a rule must not take for
    what it names."""
    scheme, _, rest = url.partition("://")
    letters = [i for i, c in enumerate(rest) if c.isalpha()]
    if not letters:
        return url
    i = rng.choice(letters)
    replacement = "q" if rest[i] != "q" else "z"
    return scheme + "://" + rest[:i] + replacement + rest[i + 1:]


def main():
    out_path, lists = sys.argv[1], sys.argv[2:]
    rng = random.Random(20270104)
    records = []
    for path in lists:
        with open(path, encoding="utf-8", errors="replace") as f:
            for raw in f:
                line = raw.strip()
                if not line or line[0] in "![" or "##" in line or "#@#" in line or "#?#" in line \
                        or "#$#" in line or "#%#" in line:
                    continue
                records.extend(records_for(line, rng))
    for n in range(40000):
        site = ORDINARY_SITES[n % len(ORDINARY_SITES)]
        path, kind = ORDINARY_PATHS[n % len(ORDINARY_PATHS)]
        host = site if n % 3 else rng.choice(CDNS)
        records.append(("https://" + host + path.format(n=n), kind, "https://" + site + "/"))
    with open(out_path, "w", encoding="utf-8") as f:
        for url, kind, page in records:
            if "\t" in url or "\n" in url:
                continue
            f.write(f"{url}\t{kind}\t{page}\n")
    print(f"corpus_records {len(records)}")


if __name__ == "__main__":
    main()
