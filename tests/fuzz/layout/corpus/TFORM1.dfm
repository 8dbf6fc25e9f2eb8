object Form1: TForm1
  Left = 265
  Top = 326
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Form1'
  ClientHeight = 259
  ClientWidth = 513
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -10
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  PopupMenu = Popup
  Scaled = False
  OnActivate = FormActivate
  OnClose = FormClose
  OnCreate = FormCreate
  PixelsPerInch = 120
  object Sfondo: TImage
    Left = 0
    Top = 0
    Width = 512
    Height = 256
    Picture.Resource = 'SFONDO'
  end
  object TrayIcon1: TTrayIcon
    Active = True
    ShowDesigning = False
    Icon.Resource = 'MAINICON'
    PopupMenu = Popup
  end
  object Popup: TPopupMenu
    object N3: TMenuItem
      Caption = '-'
    end
    object Autoload1: TMenuItem
      Caption = 'Caricamento automatico'
      Checked = True
      OnClick = Autoload1Click
    end
    object ItemLegge: TMenuItem
      Caption = 'Una battuta al giorno'
      Checked = True
      OnClick = ItemLeggeClick
    end
    object AutoClose1: TMenuItem
      Caption = 'Chiusura Automatica'
      OnClick = AutoClose1Click
    end
    object N2: TMenuItem
      Caption = '-'
    end
    object About1: TMenuItem
      Caption = 'About'
      OnClick = About1Click
    end
    object HomePagediTralalino1: TMenuItem
      Caption = 'HomePage di Tralalino!'
      OnClick = HomePagediTralalino1Click
    end
    object ItemSito1: TMenuItem
      Caption = 'HomePage di Valdrena'
      OnClick = ItemSito1Click
    end
    object Help1: TMenuItem
      Caption = 'Help'
      OnClick = Help1Click
    end
    object N1: TMenuItem
      Caption = '-'
    end
    object ItemEsci: TMenuItem
      Caption = 'Esci'
      OnClick = ItemEsciClick
    end
  end
end
