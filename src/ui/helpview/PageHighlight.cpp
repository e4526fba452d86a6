/*
 * Builds a script that marks a search's terms in a page and scrolls to the first mark. The terms
 * travel as JSON, written into the script as the argument of its function. There the page's text
 * is first cut into words, then the terms are matched against the whole run of words, and only
 * then are text nodes replaced, since replacing them earlier would upset the walk and the recorded
 * positions. A phrase may therefore cross text nodes, getting one span in each, and spans that
 * overlap or touch become one mark. Text already inside a mark is passed over.
 */
#include "ui/helpview/PageHighlight.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Words are runs of letters, digits and marks; the CJK ranges are the index's. Folding is
// the index's (TextFold): lower case, canonical decomposition without nonspacing marks, and
// ß ss, æ ae, œ oe, ς σ; CJK characters stay as written. A term's word matches itself or one
// of its forms.
const char kHighlightScript[] = R"JS(
(function (terms) {
  var fold = function (s) {
    return s.toLowerCase().normalize('NFD').replace(/\p{Mn}/gu, '').replace(/\u00DF/g, 'ss')
      .replace(/\u00E6/g, 'ae').replace(/\u0153/g, 'oe').replace(/\u03C2/g, '\u03C3');
  };
  var cjk = /[\u1100-\u11FF\u2E80-\u2FDF\u3005-\u3007\u3021-\u3029\u3031-\u3035\u3040-\u31FF\u3400-\u4DBF\u4E00-\u9FFF\uA960-\uA97F\uAC00-\uD7FF\uF900-\uFAFF\uFF66-\uFFDC\u{20000}-\u{3FFFF}]/u;
  var wordRun = /[\p{L}\p{N}\p{M}\p{Co}]+/gu;
  var key = function (s) { return cjk.test(s) ? s : fold(s); };
  terms = terms.map(function (t) {
    var words = [], forms = [];
    t.words.forEach(function (w, k) {
      var f = key(w);
      if (!f.length) return;
      words.push(f);
      forms.push(new Set(((t.forms || [])[k] || []).map(key)));
    });
    return { words: words, forms: forms, prefix: t.prefix };
  }).filter(function (t) { return t.words.length > 0; });
  if (!terms.length || !document.body) return 0;

  var tokens = [];
  var push = function (node, start, end) {
    tokens.push({ node: node, start: start, end: end, key: key(node.nodeValue.slice(start, end)) });
  };
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, { acceptNode: function (n) {
    var p = n.parentNode ? n.parentNode.nodeName : '';
    return (p === 'SCRIPT' || p === 'STYLE' || p === 'MARK' || p === 'TEXTAREA' || p === 'NOSCRIPT')
      ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT; } });
  while (walker.nextNode()) {
    var node = walker.currentNode, m;
    wordRun.lastIndex = 0;
    while ((m = wordRun.exec(node.nodeValue)) !== null) {
      var at = m.index, run = -1;
      for (var ch of m[0]) {
        if (cjk.test(ch)) {
          if (run >= 0) push(node, run, at);
          run = -1;
          push(node, at, at + ch.length);
        } else if (run < 0) {
          run = at;
        }
        at += ch.length;
      }
      if (run >= 0) push(node, run, at);
    }
  }

  // Each match is one span per text node it touches, from its first word there to its last.
  var spans = new Map();
  var addSpan = function (node, start, end) {
    if (!spans.has(node)) spans.set(node, []);
    spans.get(node).push([start, end]);
  };
  var matches = function (i, t) {
    var n = t.words.length;
    if (i + n > tokens.length) return false;
    for (var k = 0; k < n; k++) {
      var word = tokens[i + k].key, w = t.words[k];
      if (k === n - 1 && t.prefix ? !word.startsWith(w) : word !== w && !t.forms[k].has(word)) return false;
    }
    return true;
  };
  for (var i = 0; i < tokens.length; i++) {
    terms.forEach(function (t) {
      if (!matches(i, t)) return;
      var first = tokens[i];
      for (var k = 1; k <= t.words.length; k++) {
        var next = tokens[i + k], last = tokens[i + k - 1];
        if (k === t.words.length || next.node !== first.node) {
          addSpan(first.node, first.start, last.end);
          first = next;
        }
      }
    });
  }

  var marks = [];
  spans.forEach(function (list, node) {
    list.sort(function (a, b) { return a[0] - b[0]; });
    var merged = [];
    list.forEach(function (s) {
      var top = merged[merged.length - 1];
      if (top && s[0] <= top[1]) top[1] = Math.max(top[1], s[1]);
      else merged.push([s[0], s[1]]);
    });
    var text = node.nodeValue, last = 0, fragment = document.createDocumentFragment();
    merged.forEach(function (s) {
      fragment.appendChild(document.createTextNode(text.slice(last, s[0])));
      var mark = document.createElement('mark');
      mark.className = 't7help-hit';
      // Light blue with a blue underline: not the yellow and orange of Find in page.
      mark.style.cssText = 'background:#c4e1ff;color:#000;box-shadow:inset 0 -2px 0 #1f6fd0';
      mark.textContent = text.slice(s[0], s[1]);
      fragment.appendChild(mark);
      marks.push(mark);
      last = s[1];
    });
    fragment.appendChild(document.createTextNode(text.slice(last)));
    node.parentNode.replaceChild(fragment, node);
  });
  // Text nodes came in the page's order: the first mark is the first in the page.
  if (marks.length) marks[0].scrollIntoView({ block: 'center' });
  return marks.length;
})(%1)
)JS";

} // namespace

// Gives each term as an object with words, forms and prefix, the names the script reads; renaming
// one here means renaming it there. Without terms the list is empty, and the script returns 0 and
// leaves the page as it is.
QString HighlightScript(const std::vector<MatchedTerm>& terms)
{
    QJsonArray list;
    for (const MatchedTerm& term : terms) {
        QJsonArray words;
        for (const std::string& word : term.words)
            words.append(QString::fromStdString(word));
        // The forms stand at the same position as their word, which is how the script pairs them.
        // An empty list must therefore be kept for a word without other forms, or the later ones
        // would shift to the wrong word.
        QJsonArray forms;
        for (const std::vector<std::string>& others : term.forms) {
            QJsonArray alternatives;
            for (const std::string& form : others)
                alternatives.append(QString::fromStdString(form));
            forms.append(alternatives);
        }
        // With the words print, file and the forms printing for the first and files for the
        // second, the page's "printing files" is marked. With prefix set, the last word is
        // compared by its beginning alone: file then also matches filename, and its forms are not
        // looked at.
        list.append(QJsonObject { { QStringLiteral("words"), words }, { QStringLiteral("forms"), forms },
            { QStringLiteral("prefix"), term.bPrefix } });
    }
    // The script is plain ASCII, with other characters written as escapes, so Latin-1 reads it
    // unchanged, while the JSON is UTF-8 and may hold any letter. The script must contain %1 only
    // once, where the terms go; a %1 inside a term stays as it is, because the inserted text is
    // not scanned again.
    return QString::fromLatin1(kHighlightScript)
        .arg(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}
