#include "ui/panels.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace ui {

void AppendHelpLines(QPlainTextEdit& help) {
  // In the layout's style: a title, numbered points, continuations indented by two
  // ideographic spaces, each line short enough to show whole.
  static const char* const kLines[] = {
      "",
      "材料と不純物の選び方",
      "①、｢設定２｣の「ベース材料選択」でＳｉ、Ｇｅ、ＧａＡｓを",
      "　　選べます。条件のボタンは選んだ材料の代表的なドナーと",
      "　　アクセプタの値を書き込みます（Ｇｅ：Ｐ、Ｂ　ＧａＡｓ：",
      "　　Ｓｉ、Ｃ）。",
      "②、「ドナー選択」「アクセプタ選択」で不純物を選ぶと、その",
      "　　イオン化エネルギーが｢設定1｣のドナー１、アクセプタ１に",
      "　　入ります。",
      "③、材料を変えると、自分で入力していないエネルギーは新しい",
      "　　材料の値に変わります。",
      "④、「その他の材料」で４Ｈ－ＳｉＣとＧａＮを、「開く...」で",
      "　　自分の材料ファイル（name = …、eg0 = … の行）を選べます。",
      "",
      "グラフの使い方",
      "①、グラフの上で右クリックするとメニューが出ます。",
      "②、「比較用に保持」で今の結果を残し、次の結果と比べられます。",
      "　　凡例はグラフの下に出ます。マウスを置くと全部の値が出ます。",
      "③、「グラフのデータをCSVで保存」で表計算ソフト用のデータを",
      "　　保存できます。",
      "④、「別ウィンドウで大きく表示」でグラフを大きく見られます。",
      "⑤、報告書用の図はPNG（幅1600ピクセル）、PDF、SVGで保存",
      "　　できます。",
      "⑥、ホイールで拡大縮小、ドラッグで移動、ダブルクリックで元の",
      "　　範囲に戻ります。",
      "⑦、「軸の題に単位を表示」で軸の題に単位（m^-3、1/K）が",
      "　　付きます。",
      "",
      "計算モデル（高濃度の試料）",
      "①、「ファイル(F)」の「計算モデル」でフェルミ・ディラック統計と、",
      "　　濃度によるイオン化エネルギーの低下を選べます。既定は",
      "　　ボルツマン統計です。",
      "　　「測定に基づく定数」はＳｉの真性キャリア密度などを測定値に",
      "　　合わせた定数です。",
      "②、「クリアー」の横に「Ef がバンド端から 3kT 以内」と出たら、",
      "　　フェルミ・ディラック統計で計算し直してください。",
      "",
      "測定データへのフィット",
      "①、「ファイル(F)」の「グラフ」の「測定データへのフィット」で",
      "　　測定した密度を読み込み、不純物の値を求められます。",
  };
  for (const char* line : kLines) {
    help.appendPlainText(QString::fromUtf8(line));
  }
  help.moveCursor(QTextCursor::Start);
}

// The panels keep the stacking order of the layout (history over version over help), so
// showing one never raises it above another, and each command touches its own panel only.
void Panels::ShowHelp() { Show(help_, version_.panel->isVisible() ? &version_ : &history_); }
void Panels::HideHelp() {
  help_.panel->hide();
  FocusTopmost();
}
void Panels::ShowVersion() { Show(version_, &history_); }
void Panels::HideVersion() {
  version_.panel->hide();
  FocusTopmost();
}
void Panels::ShowHistory() { Show(history_, nullptr); }
void Panels::HideHistory() {
  history_.panel->hide();
  FocusTopmost();
}

void Panels::Show(const Panel& panel, const Panel* above) {
  panel.panel->show();
  if (above == nullptr || !above->panel->isVisible()) {
    panel.ok->setFocus(Qt::OtherFocusReason);
  }
}

void Panels::FocusTopmost() {
  for (const Panel* panel : {&history_, &version_, &help_}) {
    if (panel->panel->isVisible()) {
      panel->ok->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

}  // namespace ui
