object Form2: TForm2
  Left = 331
  Top = 79
  BorderIcons = [biSystemMenu]
  BorderStyle = bsSingle
  Caption = 'Form2'
  ClientHeight = 176
  ClientWidth = 422
  Color = clBtnFace
  Font.Charset = ANSI_CHARSET
  Font.Color = clBlack
  Font.Height = -13
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  FormStyle = fsStayOnTop
  HorzScrollBar.Visible = False
  VertScrollBar.Visible = False
  Position = poScreenCenter
  Scaled = False
  OnCreate = FormCreate
  PixelsPerInch = 120
  object Sfondo1: TImage
    Left = -40
    Top = -71
    Width = 536
    Height = 256
    OnMouseDown = Sfondo1MouseDown
    OnMouseMove = Sfondo1MouseMove
  end
  object Label1: TLabel
    Left = -40
    Top = 0
    Width = 512
    Height = 24
    Alignment = taCenter
    AutoSize = False
    Caption = 'T!-Tralalino! 1.00'
    Font.Charset = ANSI_CHARSET
    Font.Color = clBlack
    Font.Height = -17
    Font.Name = 'Comic Sans MS'
    Font.Pitch = fpVariable
    Font.Style = []
    Transparent = True
    OnMouseDown = Sfondo1MouseDown
    OnMouseMove = Sfondo1MouseMove
  end
  object Label2: TLabel
    Left = -9
    Top = 152
    Width = 434
    Height = 24
    Alignment = taCenter
    AutoSize = False
    Caption = #169' 2000 Valdrena, tutti i diritti riservati'
    Color = clTeal
    Font.Charset = ANSI_CHARSET
    Font.Color = clMaroon
    Font.Height = -17
    Font.Name = 'Comic Sans MS'
    Font.Pitch = fpVariable
    Font.Style = []
    Transparent = True
    OnMouseDown = Sfondo1MouseDown
    OnMouseMove = Sfondo1MouseMove
  end
  object Label3: TLabel
    Left = -1
    Top = 136
    Width = 426
    Height = 16
    Hint = 'Visitate Valdrena: siti web su misura e programmi simpatici e gratuiti'
    Alignment = taCenter
    AutoSize = False
    Caption = 'http://www.valdrena.example/'
    Font.Charset = ANSI_CHARSET
    Font.Color = clMaroon
    Font.Height = -10
    Font.Name = 'Comic Sans MS'
    Font.Pitch = fpVariable
    Font.Style = [fsUnderline]
    ParentShowHint = False
    ShowHint = True
    Transparent = True
    OnClick = Label3Click
    OnMouseDown = Sfondo1MouseDown
    OnMouseMove = Sfondo1MouseMove
  end
  object Label4: TLabel
    Left = 0
    Top = 88
    Width = 425
    Height = 24
    Alignment = taCenter
    AutoSize = False
    Caption = 'Una collaborazione "Tralalino!" e "Valdrena"'
    Color = clTeal
    Font.Charset = ANSI_CHARSET
    Font.Color = clBlack
    Font.Height = -15
    Font.Name = 'Comic Sans MS'
    Font.Pitch = fpVariable
    Font.Style = [fsBold]
    Transparent = True
    OnMouseDown = Sfondo1MouseDown
    OnMouseMove = Sfondo1MouseMove
  end
  object Label5: TLabel
    Left = 6
    Top = 24
    Width = 411
    Height = 24
    Alignment = taCenter
    AutoSize = False
    Caption = 'Dal 1999 Tralalino! vi manda ogni giorno una risata'
    Font.Charset = ANSI_CHARSET
    Font.Color = clBlack
    Font.Height = -13
    Font.Name = 'Comic Sans MS'
    Font.Pitch = fpVariable
    Font.Style = []
    Transparent = True
    OnMouseDown = Sfondo1MouseDown
    OnMouseMove = Sfondo1MouseMove
  end
  object Label6: TLabel
    Left = 3
    Top = 40
    Width = 411
    Height = 24
    Alignment = taCenter
    AutoSize = False
    Caption = 'Per festeggiare i primi 10.000 iscritti,'
    Font.Charset = ANSI_CHARSET
    Font.Color = clBlack
    Font.Height = -13
    Font.Name = 'Comic Sans MS'
    Font.Pitch = fpVariable
    Font.Style = []
    Transparent = True
    OnMouseDown = Sfondo1MouseDown
    OnMouseMove = Sfondo1MouseMove
  end
  object Label7: TLabel
    Left = 3
    Top = 56
    Width = 411
    Height = 24
    Alignment = taCenter
    AutoSize = False
    Caption = 'eccovi una raccolta delle battute del primo anno'
    Font.Charset = ANSI_CHARSET
    Font.Color = clBlack
    Font.Height = -13
    Font.Name = 'Comic Sans MS'
    Font.Pitch = fpVariable
    Font.Style = []
    Transparent = True
    OnMouseDown = Sfondo1MouseDown
    OnMouseMove = Sfondo1MouseMove
  end
  object Label8: TLabel
    Left = -4
    Top = 72
    Width = 426
    Height = 16
    Hint = 'Ogni giorno una risata, gratis nella vostra e-mail'
    Alignment = taCenter
    AutoSize = False
    Caption = 'http://www.tralalino.example/'
    Font.Charset = ANSI_CHARSET
    Font.Color = clBlack
    Font.Height = -10
    Font.Name = 'Comic Sans MS'
    Font.Pitch = fpVariable
    Font.Style = [fsUnderline]
    ParentShowHint = False
    ShowHint = True
    Transparent = True
    OnClick = Label8Click
    OnMouseDown = Sfondo1MouseDown
    OnMouseMove = Sfondo1MouseMove
  end
  object Label9: TLabel
    Left = 3
    Top = 120
    Width = 411
    Height = 24
    Alignment = taCenter
    AutoSize = False
    Caption = 'Valdrena: siti web e programmi simpatici e gratuiti'
    Font.Charset = ANSI_CHARSET
    Font.Color = clMaroon
    Font.Height = -13
    Font.Name = 'Comic Sans MS'
    Font.Pitch = fpVariable
    Font.Style = []
    Transparent = True
    OnMouseDown = Sfondo1MouseDown
    OnMouseMove = Sfondo1MouseMove
  end
end
