/*
 * Holds the site's HTML as raw string literals: one outer frame, and page bodies that go into it.
 * A section repeats or shows its text, and its inverted form takes over when there is nothing. A
 * name is looked up in the innermost section first, so an item must bring its own value where the
 * page uses the same name. Including the header matters: its extern declarations give these const
 * arrays external linkage, which namespace-scope constants otherwise lack.
 */
#include "site/templates.h"

namespace kelvrane::site {

// The frame around a page body, which goes in at content. Its style rules serve the classes that
// the bodies use, so renaming one means changing both. Below 600 pixels the wide class hides table
// cells: a column needs it on its heading and its cells alike, or the remaining cells shift under
// the wrong headings. The bar can shrink from 180 to 80 pixels because its parts are placed in
// percent.
const char kLayoutTemplate[] = R"(<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{{title}} - Kelvrane</title>
<style>
body { font-family: "Hiragino Sans", "Hiragino Kaku Gothic ProN", "Noto Sans CJK JP", "Yu Gothic UI", "Yu Gothic", Meiryo, "IPAPGothic", "IPAexGothic", sans-serif; line-height: 1.55; margin: 1.5em auto; max-width: 960px; padding: 0 1em; color: #222; }
header { border-bottom: 2px solid #2f5d8a; padding-bottom: .4em; margin-bottom: 1em; }
header a { margin-right: 1.2em; color: #2f5d8a; text-decoration: none; font-weight: bold; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.5em; }
table { border-collapse: collapse; margin: .6em 0; }
th, td { border: 1px solid #bbb; padding: .25em .6em; }
th { background: #e8eef5; white-space: nowrap; } td.num { text-align: right; font-variant-numeric: tabular-nums; }
tr.mark td { background: #fff3b0; font-weight: bold; }
.marked { background: #fff3b0; border: 1px solid #d8b800; padding: .6em; margin: .6em 0; }
.error { background: #fde2e2; border: 1px solid #c33; padding: .6em; }
.note { color: #555; font-size: .9em; }
form.filters input { margin-right: .6em; }
button { font-size: 1em; padding: .3em 1.2em; }
.tag { display: inline-block; font-size: .8em; padding: 0 .35em; border-radius: 3px; margin-left: .25em; background: #e4e4e4; color: #333; }
.tag.vm { background: #dfe9f7; color: #234f82; }
.disturbed { color: #b04a00; font-weight: bold; }
tr.unranked td { color: #777; }
.kinds a, .kinds strong { margin-right: 1em; }
.bar { position: relative; width: 180px; height: 12px; background: #f0f0f0; }
.bar span { position: absolute; top: 0; height: 12px; }
.bar .iqr { background: #b9cde6; } .bar .med { width: 2px; background: #2f5d8a; }
svg { max-width: 100%; height: auto; }
@media (max-width: 600px) {
  body { padding: 0 .4em; font-size: 15px; }
  th, td { padding: .2em .3em; }
  .wide { display: none; }
  .bar { width: 80px; }
}
footer { margin-top: 2em; border-top: 1px solid #ccc; color: #777; font-size: .85em; padding-top: .4em; }
</style>
</head>
<body>
<header><a href="/kelvrane/fftentry2.cgi?ACTION=noregist">結果一覧</a><a href="/kelvrane/ranking">プロセッサ順位</a></header>
<h1>{{title}}</h1>
{{>content}}
<footer>Kelvrane 結果サイト</footer>
</body>
</html>
)";

// Shows a submission before it is stored. Only q, t and token travel with the button; the table is
// for the reader, and changing it alters nothing that is sent. A confirmation token seen before
// makes Store::Insert answer kAlreadyStored, so a repeated press adds no second row. A machine
// whose virtual value is absent or false reads as bare metal, as it does in the store's groups.
const char kConfirmTemplate[] =
    R"(<p>次の結果を登録します。内容を確かめて「登録する」を押してください。</p>
<table>
<tr><th>ハンドルネーム</th><td>{{handle}}</td></tr>
<tr><th>プロセッサ</th><td>{{cpu}}</td></tr>
<tr><th>OS</th><td>{{os}}</td></tr>
<tr><th>クロック</th><td>{{clock}}</td></tr>
<tr><th>論理プロセッサ数</th><td class="num">{{processors}}</td></tr>
<tr><th>スレッド数</th><td class="num">{{threads}}</td></tr>
<tr><th>スコア</th><td class="num">{{score}}</td></tr>
{{#run}}<tr><th>バージョン</th><td>{{version}} (ワークロード リビジョン {{revision}})</td></tr>
<tr><th>変換カーネル</th><td>{{kernel}}</td></tr>
<tr><th>測定のばらつき</th><td>{{spread}}{{#disturbed}} <span class="disturbed">※ ほかの処理に妨げられた測定</span>{{/disturbed}}</td></tr>
<tr><th>マシン</th><td>{{#virtual}}仮想マシン{{/virtual}}{{^virtual}}実機{{/virtual}}</td></tr>
{{/run}}</table>
<form method="post" action="/kelvrane/fftsend2.cgi">
<input type="hidden" name="q" value="{{query}}">
<input type="hidden" name="t" value="{{issued}}">
<input type="hidden" name="token" value="{{token}}">
<button type="submit" id="confirm">登録する</button>
</form>
<p class="note">チェック値は送信途中の書き換えを見つけるためのもので、結果が本物であることまでは保証しません。</p>
)";

// The result list, with a notice on top for a result just registered. A GET form drops the query
// of its action address, so ACTION and the chosen cpu travel as hidden fields. Inside rows, cpu
// and threads are the row's own values; in the form they are the filter's. The blank before
// unranked sits inside its section, so a row with both flags gets two separate classes, mark and
// unranked.
const char kListTemplate[] =
    R"({{#marked}}<div class="marked" id="marked">結果 #{{id}} を登録しました。{{threads}} スレッド ({{kind}}) の {{total}} 件中 {{place}} 位です。{{#has_median}}このプロセッサの中央値は {{median}} です。{{/has_median}}{{#unranked}}この結果は中央値などの集計には含まれません (結果のページに理由があります)。{{/unranked}}</div>
{{/marked}}<form method="get" action="/kelvrane/fftentry2.cgi" class="filters">
<input type="hidden" name="ACTION" value="noregist">
{{#cpu}}<input type="hidden" name="cpu" value="{{cpu}}">{{/cpu}}プロセッサ名で検索 <input name="q" value="{{search}}" size="24" placeholder="例: ryzen 7">
スレッド数 <input name="threads" value="{{threads}}" size="4">
並び <select name="sort"><option value="score"{{#by_score}} selected{{/by_score}}>スコア順</option><option value="new"{{#by_new}} selected{{/by_new}}>新しい順</option></select>
<button type="submit">絞り込む</button>
</form>
<table>
<tr><th>順位</th><th>ハンドルネーム</th><th>プロセッサ</th><th class="wide">スレッド</th><th>スコア</th><th class="wide">印</th><th>日時 (UTC)</th><th></th></tr>
{{#rows}}<tr class="{{#row_mark}}mark{{/row_mark}}{{#unranked}} unranked{{/unranked}}" id="result-{{id}}"><td class="num">{{position}}</td><td>{{handle}}</td><td><a href="{{cpu_link}}">{{cpu}}</a></td><td class="num wide">{{threads}}</td><td class="num">{{score}}{{#disturbed}} <span class="disturbed" title="ほかの処理に妨げられた測定">※</span>{{/disturbed}}</td><td class="wide">{{#virtual}}<span class="tag vm">VM</span>{{/virtual}}{{#kernel}}<span class="tag">{{kernel}}</span>{{/kernel}}</td><td>{{date}}</td><td><a href="/kelvrane/result?id={{id}}">#{{id}}</a></td></tr>
{{/rows}}</table>
<p class="note">※ ほかの処理に妨げられた測定。VM 仮想マシンでの測定。灰色の行は中央値などの集計に含まれない結果です。</p>
{{^rows}}<p>該当する結果はありません。</p>{{/rows}}
<p>{{#prev}}<a href="{{prev}}">← 前のページ</a> {{/prev}}{{page}} ページ目{{#next}} <a href="{{next}}">次のページ →</a>{{/next}}</p>
)";

// The ranking, with groups short of senders in a second table. The ranked section is a list, yet
// inside it and inside few the name ranked is the group's own count, so each item must set it.
// has_ranked and has_kinds exist because a list section would repeat the button or paragraph for
// each item. The bar takes a start and a width: quartiles at 40% and 60% need bar_q1 40 and
// bar_iqr 20. The 5 senders in the text must follow kMinRankedSenders and kMinSendersForOutliers.
const char kRankingTemplate[] =
    R"(<p><a href="/kelvrane/ranking?threads=1&revision={{revision}}&virtual={{virtual}}">1 スレッド</a> | <a href="/kelvrane/ranking?revision={{revision}}&virtual={{virtual}}">全論理プロセッサ</a></p>
<form method="get" action="/kelvrane/ranking" class="filters">スレッド数 <input name="threads" value="{{threads}}" size="4"><input type="hidden" name="revision" value="{{revision}}"><input type="hidden" name="virtual" value="{{virtual}}"> <button type="submit">表示</button></form>
{{#has_kinds}}<p class="kinds">{{#kinds}}{{#current}}<strong>{{label}}</strong>{{/current}}{{^current}}<a href="{{link}}">{{label}}</a>{{/current}}{{/kinds}}</p>{{/has_kinds}}
<p>{{view}} ({{kind}})。{{results}} 件中 {{counted}} 件を集計。</p>
{{#empty}}<p class="empty">この条件の結果はまだありません。</p>{{/empty}}
{{^empty}}<form method="get" action="/kelvrane/compare"><input type="hidden" name="revision" value="{{revision}}"><input type="hidden" name="virtual" value="{{virtual}}">
<table>
<tr><th>比較</th><th>順位</th><th>プロセッサ</th><th class="wide">スレッド</th><th>中央値</th><th></th><th class="wide">四分位範囲</th><th>集計</th><th class="wide">送信者</th><th class="wide">信頼度</th><th class="wide">最高</th></tr>
{{#ranked}}<tr><td><input type="checkbox" name="name" value="{{cpu}}" aria-label="比較"></td><td class="num">{{rank}}</td><td><a href="{{cpu_link}}">{{cpu}}</a></td><td class="num wide">{{threads}}</td><td class="num">{{median}}</td><td><div class="bar" title="{{q1}} – {{q3}}"><span class="iqr" style="left: {{bar_q1}}%; width: {{bar_iqr}}%"></span><span class="med" style="left: {{bar}}%"></span></div></td><td class="num wide">{{q1}} – {{q3}}</td><td class="num">{{ranked}} / {{results}} 件</td><td class="num wide">{{senders}}</td><td class="wide">{{mark}}</td><td class="num wide">{{best}}</td></tr>
{{/ranked}}</table>
{{#has_ranked}}<p><button type="submit">選んだプロセッサを比べる (2〜4 個)</button></p>{{/has_ranked}}</form>
{{^ranked}}<p class="empty">送信者が 5 人以上のプロセッサはまだありません。</p>{{/ranked}}
{{#has_few}}<h2>参考: 集計される送信者が 5 人に満たないプロセッサ</h2>
<table>
<tr><th>プロセッサ</th><th class="wide">スレッド</th><th>中央値</th><th>集計</th><th class="wide">最高</th></tr>
{{#few}}<tr><td><a href="{{cpu_link}}">{{cpu}}</a></td><td class="num wide">{{threads}}</td><td class="num">{{median}}</td><td class="num">{{ranked}} / {{results}} 件</td><td class="num wide">{{best}}</td></tr>
{{/few}}</table>{{/has_few}}{{/empty}}
<p>{{#prev}}<a href="{{prev}}">← 前のページ</a> {{/prev}}{{#next}}<a href="{{next}}">次のページ →</a>{{/next}}</p>
<p class="note">順位は送信者ごとの中央値をさらに中央値にしたもので決めます (同じ人の多数の送信が順位を動かさないように)。棒は中央値 (線) と四分位範囲 (帯) です。集計 n / m 件: m 件の結果のうち中央値に数えた n 件。ほかの処理に妨げられた測定、ばらつきが {{spread_limit}}% 以上の測定、送信者が 5 人以上のときにほかの送信者から大きく外れた送信者の結果は数えません。ワークロードのリビジョンが違う結果や仮想マシンの結果は別に集計します。信頼度: ◎ 送信者 20 人以上、○ 10 人以上、△ それ未満。</p>
)";

// Medians by thread count, then the score distribution of the thread count shown. In both drawings
// y grows downwards and the axis lies at y 210, so a bar's y and h must add up to 210. The
// distribution's scale starts at y 30, which leaves 180 units: a bar at half the top count has h
// 90 and y 120. median_x is both the condition and the position of the dashed line, so the line is
// left out when there is no median to mark.
const char kCpuTemplate[] =
    R"({{#has_kinds}}<p class="kinds">{{#kinds}}{{#current}}<strong>{{label}}</strong>{{/current}}{{^current}}<a href="{{link}}">{{label}}</a>{{/current}}{{/kinds}}</p>{{/has_kinds}}
<h2>スレッド数ごとの中央値 ({{kind}})</h2>
<svg xmlns="http://www.w3.org/2000/svg" width="640" height="240" viewBox="0 0 640 240" role="img" aria-label="スレッド数ごとの中央値">
<line x1="40" y1="210" x2="630" y2="210" stroke="#444"/>
{{#medians}}<rect x="{{x}}" y="{{y}}" width="{{w}}" height="{{h}}" fill="#4a7ab5"><title>{{label}} スレッド: {{value}}</title></rect><text x="{{tx}}" y="226" font-size="11" text-anchor="middle">{{label}}</text><text x="{{tx}}" y="{{ty}}" font-size="10" text-anchor="middle">{{value}}</text>
{{/medians}}</svg>
<table>
<tr><th>スレッド</th><th>中央値</th><th class="wide">四分位範囲</th><th>集計</th><th class="wide">送信者</th><th class="wide">最高</th></tr>
{{#groups}}<tr><td class="num"><a href="{{link}}">{{threads}}</a></td><td class="num">{{median}}</td><td class="num wide">{{q1}} – {{q3}}</td><td class="num">{{ranked}} / {{results}} 件</td><td class="num wide">{{senders}}</td><td class="num wide">{{best}}</td></tr>
{{/groups}}</table>
<h2>{{shown_threads}} スレッドのスコア分布</h2>
<p>{{shown_results}} 件中 {{shown_ranked}} 件を集計。</p>
<svg xmlns="http://www.w3.org/2000/svg" width="640" height="240" viewBox="0 0 640 240" role="img" aria-label="スコアの分布">
<line x1="40" y1="210" x2="630" y2="210" stroke="#444"/><line x1="40" y1="30" x2="40" y2="210" stroke="#444"/>
<text x="36" y="34" font-size="10" text-anchor="end">{{count_top}}</text><text x="36" y="124" font-size="10" text-anchor="end">{{count_half}}</text><text x="36" y="210" font-size="10" text-anchor="end">0</text><text x="4" y="20" font-size="10">件数</text>
{{#histogram}}<rect x="{{x}}" y="{{y}}" width="{{w}}" height="{{h}}" fill="#7aa66a"><title>{{label}}: {{value}} 件</title></rect>
{{/histogram}}<text x="40" y="226" font-size="11">{{low}}</text><text x="630" y="226" font-size="11" text-anchor="end">{{high}}</text>
{{#median_x}}<line x1="{{median_x}}" y1="24" x2="{{median_x}}" y2="210" stroke="#c0392b" stroke-width="2" stroke-dasharray="4 3"/><text x="{{median_x}}" y="20" font-size="11" text-anchor="middle" fill="#c0392b">{{median_label}}</text>{{/median_x}}
</svg>
<p><a href="{{list_link}}">このプロセッサの結果一覧</a></p>
)";

// One stored result in full. No row is conditional, so the unknown cases must arrive already
// worded: StoredResult can leave version, kernel, disturbed, spread and virtual machine empty for
// results of older programs.
const char kResultTemplate[] = R"(<table>
<tr><th>ハンドルネーム</th><td>{{handle}}</td></tr>
<tr><th>プロセッサ</th><td><a href="{{cpu_link}}">{{cpu}}</a></td></tr>
<tr><th>OS</th><td>{{os}}</td></tr>
<tr><th>クロック</th><td>{{clock}}</td></tr>
<tr><th>論理プロセッサ数</th><td class="num">{{processors}}</td></tr>
<tr><th>スレッド数</th><td class="num">{{threads}}</td></tr>
<tr><th>スコア</th><td class="num">{{score}}</td></tr>
<tr><th>バージョン</th><td>{{version}}</td></tr>
<tr><th>ワークロード リビジョン</th><td>{{revision}}</td></tr>
<tr><th>変換カーネル</th><td>{{kernel_text}}</td></tr>
<tr><th>測定の妨げ</th><td>{{disturbed_text}}</td></tr>
<tr><th>測定のばらつき</th><td>{{spread_text}}</td></tr>
<tr><th>マシン</th><td>{{virtual_text}}</td></tr>
<tr><th>集計に含む</th><td id="ranked">{{ranked_text}}</td></tr>
<tr><th>登録日時 (UTC)</th><td>{{date}}</td></tr>
</table>
)";

// Medians of several processors side by side. Columns match by position alone: each row needs one
// cell per head, in the same order, even where a processor has no group at that thread count, or
// later medians land under another processor's name.
const char kCompareTemplate[] =
    R"(<p>スレッド数ごとの中央値 ({{kind}})。下段は四分位範囲と、集計した件数 / 全件数です。</p>
<table>
<tr><th>スレッド</th>{{#heads}}<th><a href="{{cpu_link}}">{{cpu}}</a></th>{{/heads}}</tr>
{{#rows}}<tr><td class="num">{{threads}}</td>{{#cells}}<td class="num">{{median}}<br><span class="note">{{range}}<br>{{ranked}}</span></td>{{/cells}}</tr>
{{/rows}}</table>
)";

// The body of an error page; message goes in escaped, so markup in it shows as plain text.
const char kErrorTemplate[] = R"(<p class="error">{{message}}</p>
<p><a href="/kelvrane/fftentry2.cgi?ACTION=noregist">結果一覧へ</a></p>
)";

}  // namespace kelvrane::site
