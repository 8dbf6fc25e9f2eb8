object Form: TForm
  Caption = 'It''s ' + #233 +
    'qui'
  Font.Style = [fsBold, fsItalic]
  BorderIcons = []
  Left = -12
  OnCreate = FormCreate
  object Label1: TLabel
    PopupMenu = Popup
    object Inner: TImage
    end
  end
end
