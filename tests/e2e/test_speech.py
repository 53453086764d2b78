"""A page that speaks and listens on a system that can do neither (Wine has no working voice
and no recognizer): the page hears its error and end events, and the browser stays usable. A
page that starts listening before the user pressed in it is refused without a question; after a
click in the page the user is asked about the site, and once allowed the start reaches the
missing recognizer."""
import json
import sys

import qbe2e
from qbe2e import wait_for

# The page shows what it heard in its title, so it can be seen in the caption too.
SPEECH_PAGE = """<title>Speech page</title><body style="margin:0;height:100vh"><script>
window.heard = [];
function note(what) { heard.push(what); document.title = heard.join(' '); }
var u = new SpeechSynthesisUtterance('Hello from the page');
u.onstart = function () { note('speak-start'); };
u.onend = function () { note('speak-end'); };
u.onerror = function (e) { note('speak-error:' + e.error); };
speechSynthesis.speak(u);
var r = new SpeechRecognition();
r.lang = 'en-US';
r.onstart = function () { note('listen-start'); };
r.onerror = function (e) { note('listen-error:' + e.error); };
r.onend = function () { note('listen-end'); };
r.start();
document.body.onclick = function () { r.start(); };
</script></body>"""
PAGES = {
    "/speech": SPEECH_PAGE,
    "/after": "<title>After speech</title><h1>Still browsing</h1>",
}


def main():
    with qbe2e.session(pages=PAGES) as browser:
        wait_for(lambda: browser.evaluate_in_page("data:text/html", "1"), 60, "the home page")
        browser.type_address("http://alpha.qb-e2e.test/speech")

        def heard():
            value = browser.evaluate_in_page("http://alpha.qb-e2e.test/speech",
                                             "JSON.stringify(window.heard || [])")
            events = json.loads(value) if value else []
            return ("speak-error:synthesis-failed" in events and "listen-end" in events
                    and events)

        events = wait_for(heard, 60, "the page's speech error and end events")
        qbe2e.log(f"the page heard: {events}")
        assert "speak-end" not in events and "listen-start" not in events, events
        assert events.index("listen-error:not-allowed") < events.index("listen-end"), events
        # The speech objects are the browser's own; nothing is left waiting.
        assert browser.evaluate_in_page(
            "http://alpha.qb-e2e.test/speech",
            "speechSynthesis.speaking + ',' + Object.keys(window.__qbUtterances).length + ','"
            " + (window.__qbSR === null)") == "false,0,true"
        qbe2e.screenshot(f"{browser.root}/speech.png")

        # A click in the page lets it ask; the question names the site, and Enter allows.
        browser.click(300, 400)
        asked = wait_for(lambda: qbe2e.find_windows("Permission request"), 30, "the question")
        qbe2e.screenshot(f"{browser.root}/speech-question.png")
        qbe2e.xdotool("windowactivate", asked[0], check=False)
        qbe2e.xdotool("key", "Return")

        def refused_by_service():
            value = browser.evaluate_in_page("http://alpha.qb-e2e.test/speech",
                                             "JSON.stringify(window.heard || [])")
            events = json.loads(value) if value else []
            return "listen-error:service-not-allowed" in events and events
        events = wait_for(refused_by_service, 30, "the recognizer's own refusal")
        qbe2e.log(f"after the click the page heard: {events}")

        # The browser still answers the user: another address loads.
        browser.type_address("http://alpha.qb-e2e.test/after")
        wait_for(lambda: browser.probe().get("caption") == "Quellis Browser - After speech", 30,
                 "the next page")
    print("PASS")


if __name__ == "__main__":
    sys.exit(main())
