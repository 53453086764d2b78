#include "page/speech_objects.h"

namespace rt {

// The constructors and objects of the Web Speech API, with the prefixed names Chromium keeps.
const char* const kNoNativeSpeechScript = R"JS((() => {
  for (const name of [
    'speechSynthesis', 'SpeechSynthesis', 'SpeechSynthesisUtterance', 'SpeechSynthesisVoice',
    'SpeechSynthesisEvent', 'SpeechSynthesisErrorEvent',
    'SpeechRecognition', 'webkitSpeechRecognition', 'SpeechRecognitionEvent',
    'webkitSpeechRecognitionEvent', 'SpeechRecognitionErrorEvent', 'webkitSpeechRecognitionError',
    'SpeechRecognitionAlternative', 'SpeechRecognitionResult', 'SpeechRecognitionResultList',
    'SpeechGrammar', 'webkitSpeechGrammar', 'SpeechGrammarList', 'webkitSpeechGrammarList',
  ]) {
    try { delete globalThis[name]; } catch (e) {}
  }
})();)JS";

} // namespace rt
